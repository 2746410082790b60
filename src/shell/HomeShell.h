#pragma once

#include <QWidget>

class QStackedWidget;

namespace welmora::app {

class AppServices;
class NavigationSidebar;

// The main window's content: the sidebar and the stack of the seven pages,
// all built at once and kept alive, of which the selected one is shown.
// Screens switch pages through `AppServices::navigationRequest`.
class HomeShell : public QWidget {
    Q_OBJECT

public:
    explicit HomeShell(AppServices& services, QWidget* parent = nullptr);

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

    AppServices& services_;
    NavigationSidebar* sidebar_;
    QStackedWidget* stack_;
    int selected_ = 0;
};

}  // namespace welmora::app
