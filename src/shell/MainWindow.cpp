/*
 * Hosts the home shell inside a navigator, puts the window back where it last stood and holds up
 * closing while there are unsaved edits. A close request that finds such edits is ignored and
 * starts settleThenClose(), which puts the questions one after another and then calls close()
 * again; closeSettled_ lets that second request through, and settling_ keeps a second round of
 * questions from starting during the first. The place is read in the constructor and written when
 * a close goes through.
 */
#include "shell/MainWindow.h"

#include "services/AppServices.h"
#include "services/Pages.h"
#include "shell/HomeShell.h"
#include "shell/WindowPlacement.h"
#include "views/async/Spawn.h"
#include "views/navigation/LeaveGuard.h"
#include "views/navigation/Navigator.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <vector>

namespace welmora::shell {

// The members are initialised in the order of their declaration: shell_ has to come before
// navigator_, which is built on it, and supportDir_ has to be set before placeOnScreen() reads
// from it.
MainWindow::MainWindow(services::AppServices& services, const services::PageFactory& createPage,
                       QWidget* parent)
    : QMainWindow(parent),
      shell_(new HomeShell(services, createPage)),
      navigator_(new views::Navigator(shell_, this)),
      supportDir_(services.seams.dataDir.root())
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Welmora — protokoły wydania i zwrotu"));
    setCentralWidget(navigator_);
    setMinimumSize(kMinimumSize);
    resize(kDefaultSize);
    placeOnScreen();
}

void MainWindow::rememberPlace()
{
    // Maximized is only what the window asked for: without a window manager
    // nothing keeps it so, and a move or a resize of the user's own is what
    // stands. Such a window is remembered as it is seen.
    if (isMaximized() && screen() && frameGeometry() != screen()->availableGeometry()) {
        // Read before the state changes, since dropping the maximized flag may move the window
        // back to its normal geometry. Setting it again makes saveGeometry() record what was in
        // sight.
        const QRect seen = geometry();
        setWindowState(windowState() & ~Qt::WindowMaximized);
        setGeometry(seen);
    }
    rememberGeometry(supportDir_, saveGeometry());
}

void MainWindow::placeOnScreen()
{
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.append(screen->availableGeometry());
    }
    const QByteArray remembered = readRememberedGeometry(supportDir_);
    if (!remembered.isEmpty() && restoreGeometry(remembered)) {
        // A maximized window is judged by its normal geometry, the place it returns to when it is
        // no longer maximized. If that fits no screen, the state just restored is cleared before
        // the default placement.
        if (fitsAScreen(isMaximized() ? normalGeometry() : geometry(), screens)) {
            return;
        }
        setWindowState(Qt::WindowNoState);
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) {
        return;
    }
    const Placement placement = defaultPlacement(primary->availableGeometry(), kDefaultSize);
    setGeometry(placement.geometry);
    if (placement.maximized) {
        setWindowState(Qt::WindowMaximized);
    }
}

namespace {

// What would lose edits if the window closed now: the screens over the
// shell, the topmost first, then the shell's pages (-1 for a screen). A page
// not built yet has none.
struct Unsaved {
    // Becomes null if the widget is destroyed while an earlier question is open.
    QPointer<QWidget> widget;
    int page = -1;
};

std::vector<Unsaved> unsavedEdits(const views::Navigator& navigator, const HomeShell& shell)
{
    std::vector<Unsaved> found;
    auto add = [&](QWidget* widget, int page) {
        auto* guard = dynamic_cast<views::LeaveGuard*>(widget);
        if (guard && guard->hasUnsavedChanges()) {
            found.push_back({widget, page});
        }
    };
    for (int i = navigator.depth() - 1; i >= 0; --i) {
        add(navigator.contentAt(i), -1);
    }
    for (int i = 0; i < services::pages::count; ++i) {
        // builtPage() rather than page(), which would build each missing page just to ask it.
        add(shell.builtPage(i), i);
    }
    return found;
}

}  // namespace

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (closeSettled_ || unsavedEdits(*navigator_, *shell_).empty()) {
        // The permission holds for one close only; a later one checks for edits again.
        closeSettled_ = false;
        rememberPlace();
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
        const std::vector<Unsaved> pending = unsavedEdits(*navigator_, *shell_);
        for (const Unsaved& unsaved : pending) {
            auto* guard = dynamic_cast<views::LeaveGuard*>(unsaved.widget.data());
            // The list was taken before the first question, so each entry is checked again: its
            // widget may be gone or its edits settled by now.
            if (!guard || !guard->hasUnsavedChanges()) {
                continue;
            }
            // The question stands over the edits it is about.
            if (unsaved.page >= 0) {
                // revealPage() rather than selectPage(), which would first put the question of the
                // page in sight.
                shell_->revealPage(unsaved.page);
            }
            mayClose = co_await guard->confirmLeave();
            if (!self) {
                co_return;
            }
            if (!mayClose) {
                break;
            }
        }
    } catch (...) {
        // Kept until settling_ is reset. Thrown on at once, it would leave the flag set, and later
        // close requests with unsaved edits would be ignored without a question.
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
        // Set before close(), because closeEvent() runs within that call. Edits that a page still
        // reports after it may be left would otherwise start the questions anew.
        closeSettled_ = true;
        close();
    }
}

}  // namespace welmora::shell
