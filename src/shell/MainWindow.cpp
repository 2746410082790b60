#include "shell/MainWindow.h"

#include "services/Pages.h"
#include "shell/HomeShell.h"
#include "views/async/Spawn.h"
#include "views/navigation/LeaveGuard.h"
#include "views/navigation/Navigator.h"

#include <QCloseEvent>
#include <QPointer>

namespace welmora::shell {

MainWindow::MainWindow(services::AppServices& services, const services::PageFactory& createPage,
                       QWidget* parent)
    : QMainWindow(parent),
      shell_(new HomeShell(services, createPage)),
      navigator_(new views::Navigator(shell_, this))
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Welmora — protokoły wydania i zwrotu"));
    setCentralWidget(navigator_);
    setMinimumSize(kMinimumSize);
    resize(kDefaultSize);
}

namespace {

// The first page that would lose edits, or -1. A page not built yet has none.
int pageWithUnsavedChanges(const HomeShell& shell)
{
    for (int i = 0; i < services::pages::count; ++i) {
        auto* guard = dynamic_cast<views::LeaveGuard*>(shell.builtPage(i));
        if (guard && guard->hasUnsavedChanges()) {
            return i;
        }
    }
    return -1;
}

}  // namespace

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (closeSettled_ || pageWithUnsavedChanges(*shell_) < 0) {
        closeSettled_ = false;
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    if (!settling_) {
        views::spawn(this, settleThenClose());
    }
}

QCoro::Task<void> MainWindow::settleThenClose()
{
    QPointer<MainWindow> self(this);
    settling_ = true;
    bool mayClose = true;
    std::exception_ptr error;
    try {
        for (int index = 0; index < services::pages::count && mayClose; ++index) {
            auto* guard = dynamic_cast<views::LeaveGuard*>(shell_->builtPage(index));
            if (!guard || !guard->hasUnsavedChanges()) {
                continue;
            }
            // The question stands over the edits it is about.
            shell_->revealPage(index);
            mayClose = co_await guard->confirmLeave();
            if (!self) {
                co_return;
            }
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    settling_ = false;
    if (error) {
        std::rethrow_exception(error);
    }
    if (mayClose) {
        closeSettled_ = true;
        close();
    }
}

}  // namespace welmora::shell
