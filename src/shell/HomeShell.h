#pragma once

#include "services/Pages.h"

#include <QWidget>

class QStackedWidget;

namespace welmora::services {
class AppServices;
}

namespace welmora::shell {

class NavigationSidebar;

// The main window's content: the sidebar and the stack of the seven pages,
// all built at once and kept alive, of which the selected one is shown.
// Screens switch pages through `AppServices::navigationRequest`.
class HomeShell : public QWidget {
    Q_OBJECT

public:
    HomeShell(services::AppServices& services, const services::PageFactory& createPage,
              QWidget* parent = nullptr);

    int selectedIndex() const { return selected_; }
    // Shows page `index`; an index outside the pages changes nothing.
    void selectPage(int index);

    QWidget* page(int index) const;
    QWidget* currentPage() const;
    NavigationSidebar* sidebar() const { return sidebar_; }
    QStackedWidget* stack() const { return stack_; }

signals:
    void pageChanged(int index);

private:
    void onNavigationRequest();

    services::AppServices& services_;
    NavigationSidebar* sidebar_;
    QStackedWidget* stack_;
    int selected_ = 0;
};

}  // namespace welmora::shell
