#pragma once

#include "app/Startup.h"
#include "store/platform/Clock.h"
#include "support/Await.h"
#include "support/FakeSeams.h"
#include "support/MemorySecretStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <memory>

namespace welmora::services {
class AppServices;
}
namespace welmora::shell {
class HomeShell;
class MainWindow;
}  // namespace welmora::shell

namespace welmora::views {
class Navigator;
}

// Waits, processing events, until `condition` holds; a failed expectation
// when it does not within the time. Never a fixed sleep.
#define EXPECT_EVENTUALLY(condition)                                         \
    EXPECT_TRUE(::welmora::test::waitUntil([&] { return bool(condition); })) \
        << "still false: " #condition
#define ASSERT_EVENTUALLY(condition)                                         \
    ASSERT_TRUE(::welmora::test::waitUntil([&] { return bool(condition); })) \
        << "still false: " #condition

namespace welmora::test {

// Runs the whole program, start-up included, over a temporary support
// directory with a real database, a secret store in memory and fake file
// pickers, viewer and exit, and shows its main window on the offscreen
// platform. Tests reach widgets by object name, click them like a person
// would and wait on conditions.
//
//     class ClientsScreenTest : public test::AppWindowFixture {};
//     TEST_F(ClientsScreenTest, ...) { click(find("navigationItem3")); ... }
//
// A test that needs files or rows before the program starts overrides
// prepare(); one that needs a fixed time overrides makeClock().
class AppWindowFixture : public ::testing::Test {
protected:
    AppWindowFixture();
    ~AppWindowFixture() override;

    void SetUp() override;
    void TearDown() override;

    // Runs before start-up, with the support directory still empty.
    virtual void prepare() {}
    virtual std::shared_ptr<const store::Clock> makeClock();

    // Start-up over the seams; fails the test unless the main window shows.
    void start();
    // Ends the program: the window, then the services, then the database.
    void stop();

    const TempDataDir& dataDir() const { return dir_; }
    app::Program& program() { return *program_; }
    services::AppServices& services();
    // The program's database, for checking what was stored.
    store::AppDatabase& database() { return *program_->database; }
    shell::MainWindow* mainWindow() const;
    shell::HomeShell* shell() const;
    views::Navigator* navigator() const;

    welmora::test::MemorySecretStore& secrets() { return *secrets_; }
    FakeFileDialogs& fileDialogs() { return *fileDialogs_; }
    FakeDocumentOpener& documentOpener() { return *documentOpener_; }
    FakeDocumentSharer& documentSharer() { return *documentSharer_; }
    FakeAppExit& appExit() { return *appExit_; }
    const store::Clock& clock() const { return *clock_; }

    // The widget of that object name anywhere in the window (open dialogs and
    // pushed screens included); null when there is none.
    template <class T = QWidget>
    T* find(const QString& objectName) const
    {
        return window() ? window()->findChild<T*>(objectName) : nullptr;
    }
    template <class T = QWidget>
    QList<T*> findAll(const QString& objectName) const
    {
        return window() ? window()->findChildren<T*>(objectName) : QList<T*>{};
    }

    // Makes the main window the active one, so that keys sent to the widget
    // with the focus reach it as they would a user's; fails the test when not.
    void activateMainWindow();
    static QWidget* focused() { return QApplication::focusWidget(); }

    // A left click in the middle of the widget.
    static void click(QWidget* widget);
    // Clicks the widget of that name; fails the test when there is none.
    void clickOn(const QString& objectName);
    // Moves the pointer onto the widget, as hovering does.
    static void hover(QWidget* widget);

    // Everything written to "logs/errors.log" so far.
    QString errorLogText() const;

private:
    QWidget* window() const;

    TempDataDir dir_;
    std::shared_ptr<const store::Clock> clock_;
    std::shared_ptr<welmora::test::MemorySecretStore> secrets_;
    std::shared_ptr<FakeFileDialogs> fileDialogs_;
    std::shared_ptr<FakeDocumentOpener> documentOpener_;
    std::shared_ptr<FakeAppExit> appExit_;
    std::shared_ptr<FakeDocumentSharer> documentSharer_;
    std::unique_ptr<app::Program> program_;
};

}  // namespace welmora::test
