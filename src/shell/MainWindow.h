#pragma once

#include "services/Pages.h"

#include <QCoro/QCoroTask>
#include <QMainWindow>

namespace welmora::services {
class AppServices;
}

namespace welmora::views {
class Navigator;
}

namespace welmora::shell {

class HomeShell;

// The program's window: the home shell at the bottom of the window's route
// stack, so that screens pushed over it and dialogs open in the same window.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize kDefaultSize{1280, 800};
    static constexpr QSize kMinimumSize{1100, 680};

    MainWindow(services::AppServices& services, const services::PageFactory& createPage,
               QWidget* parent = nullptr);

    HomeShell* shell() const { return shell_; }
    views::Navigator* navigator() const { return navigator_; }

protected:
    // A screen or page with unsaved edits is asked first (the topmost screen
    // first); the window closes only when every one of them may be left, and
    // then remembers where it stood.
    void closeEvent(QCloseEvent* event) override;

private:
    QCoro::Task<void> settleThenClose();
    // Where the window last stood when that still fits a connected screen,
    // otherwise the default size on the primary screen (shell/WindowPlacement.h).
    void placeOnScreen();
    // Writes where the window stands for the next start.
    void rememberPlace();

    HomeShell* shell_;
    views::Navigator* navigator_;
    bool closeSettled_ = false;
    bool settling_ = false;
    QString supportDir_;
};

}  // namespace welmora::shell
