#pragma once

#include "services/Pages.h"

#include <QCoro/QCoroTask>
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
    // Shows page `index`; an index outside the pages changes nothing. A page
    // with unsaved edits is asked first (views::LeaveGuard) and may keep the
    // user where they are.
    void selectPage(int index);
    // Shows page `index` without asking the page in sight.
    void revealPage(int index);
    // Whether a page is asking the user about unsaved edits right now.
    bool isAskingToLeave() const { return asking_; }

    QWidget* page(int index) const;
    QWidget* currentPage() const;
    NavigationSidebar* sidebar() const { return sidebar_; }
    QStackedWidget* stack() const { return stack_; }

signals:
    void pageChanged(int index);

private:
    void onNavigationRequest();
    QCoro::Task<void> leaveThenSelect(int index);

    services::AppServices& services_;
    NavigationSidebar* sidebar_;
    QStackedWidget* stack_;
    int selected_ = 0;
    bool asking_ = false;
};

}  // namespace welmora::shell
