#include "support/AppWindowFixture.h"

#include "app/ErrorLog.h"
#include "services/AppServices.h"
#include "services/Pages.h"
#include "shell/HomeShell.h"
#include "shell/MainWindow.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

namespace welmora::test {

AppWindowFixture::AppWindowFixture()
    : secrets_(std::make_shared<welmora::test::MemorySecretStore>()),
      fileDialogs_(std::make_shared<FakeFileDialogs>()),
      documentOpener_(std::make_shared<FakeDocumentOpener>()),
      appExit_(std::make_shared<FakeAppExit>()),
      documentSharer_(std::make_shared<FakeDocumentSharer>())
{
}

AppWindowFixture::~AppWindowFixture() = default;

std::shared_ptr<const store::Clock> AppWindowFixture::makeClock()
{
    return std::make_shared<store::UtcClock>();
}

void AppWindowFixture::SetUp()
{
    prepare();
    start();
}

void AppWindowFixture::TearDown()
{
    stop();
}

void AppWindowFixture::start()
{
    clock_ = makeClock();
    program_ = std::make_unique<app::Program>();
    services::AppSeams seams{dir_.dataDir(),  clock_,   secrets_,       fileDialogs_,
                             documentOpener_, appExit_, documentSharer_};
    await(app::startApp(*program_, std::move(seams)));
    ASSERT_FALSE(program_->startupError) << program_->startupError->toStdString();
    ASSERT_TRUE(mainWindow());
    // The offscreen screen is 800 x 600, on which the window opens maximized;
    // the tests are written for the default size, and resize it themselves.
    mainWindow()->setWindowState(Qt::WindowNoState);
    mainWindow()->setGeometry(QRect(QPoint(0, 0), shell::MainWindow::kDefaultSize));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow()));
    // The pages not in sight are built in the idle turns after the first
    // frame; the tests start once every page is there, as a user would find it.
    // A sanitizer build on a loaded machine can take well over the usual
    // ten seconds for the seven of them.
    ASSERT_TRUE(waitUntil(
        [this] {
            for (int i = 0; i < services::pages::count; ++i) {
                if (!shell()->builtPage(i)) {
                    return false;
                }
            }
            return true;
        },
        60000))
        << "the pages were not all built after the first frame";
}

void AppWindowFixture::stop()
{
    if (!program_) {
        return;
    }
    program_.reset();
    // Routes and snack bars closed last delete themselves on a later turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app::setInstalledErrorLog(nullptr);
    views::setZoneErrorHandler({});
}

services::AppServices& AppWindowFixture::services()
{
    return *program_->services;
}

shell::MainWindow* AppWindowFixture::mainWindow() const
{
    return program_ ? program_->mainWindow() : nullptr;
}

shell::HomeShell* AppWindowFixture::shell() const
{
    return mainWindow() ? mainWindow()->shell() : nullptr;
}

views::Navigator* AppWindowFixture::navigator() const
{
    return mainWindow() ? mainWindow()->navigator() : nullptr;
}

QWidget* AppWindowFixture::window() const
{
    return program_ ? program_->window.get() : nullptr;
}

void AppWindowFixture::activateMainWindow()
{
    mainWindow()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow()));
}

void AppWindowFixture::click(QWidget* widget)
{
    ASSERT_TRUE(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void AppWindowFixture::clickOn(const QString& objectName)
{
    QWidget* widget = find(objectName);
    ASSERT_TRUE(widget) << "no widget named " << objectName.toStdString();
    click(widget);
}

void AppWindowFixture::hover(QWidget* widget)
{
    ASSERT_TRUE(widget);
    QTest::mouseMove(widget, widget->rect().center());
}

QString AppWindowFixture::errorLogText() const
{
    QFile file(dir_.filePath(QStringLiteral("logs/errors.log")));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

}  // namespace welmora::test
