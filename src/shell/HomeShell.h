#pragma once

#include "services/Pages.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <array>

class QStackedWidget;

namespace welmora::services {
class AppServices;
}

namespace welmora::shell {

class NavigationSidebar;

// The main window's content: the sidebar and the stack of the seven pages, of
// which the selected one is shown. The shell's first frame holds the sidebar
// beside an empty stand-in; in the idle turns after it the page in sight is
// built first and then the others, one a turn. A page asked for (page(),
// currentPage(), showing it) is built at once, and every page is then kept
// alive. Screens switch pages through `AppServices::navigationRequest`; the
// keyboard through Ctrl+1 … Ctrl+7. A page shown takes the keyboard focus.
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

    // The page of `index` (null outside the pages), built now if it was not
    // yet; building it does not change the page shown.
    QWidget* page(int index) const;
    // The page of `index` if it has been built, else null.
    QWidget* builtPage(int index) const;
    // The page in sight, built now if it was not yet.
    QWidget* currentPage() const;
    NavigationSidebar* sidebar() const { return sidebar_; }
    QStackedWidget* stack() const { return stack_; }

signals:
    void pageChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildPage(int index);
    void buildNextPageLater();
    void onNavigationRequest();
    void focusPage(int index);
    QCoro::Task<void> leaveThenSelect(int index);

    services::AppServices& services_;
    services::PageFactory createPage_;
    // The pages built so far by index; the stack holds an empty stand-in for
    // each of the others.
    std::array<QWidget*, services::pages::count> pages_{};
    bool idleBuildStarted_ = false;
    NavigationSidebar* sidebar_;
    QStackedWidget* stack_;
    int selected_ = 0;
    bool asking_ = false;
};

}  // namespace welmora::shell
