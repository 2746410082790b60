#pragma once

#include "services/Pages.h"
#include "support/AppWindowFixture.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace welmora::test {

struct WindowSize {
    int width;
    int height;
};
// The smallest window the program is made for and a large one.
inline constexpr WindowSize kWalkedSizes[] = {{1100, 680}, {1920, 1080}};

std::string sizeName(const WindowSize& size);

// The pages of the main window, each with a name for messages and pictures.
struct WalkedPage {
    int index;
    const char* name;
};
inline constexpr WalkedPage kWalkedPages[] = {
    {services::pages::dashboard, "dashboard"}, {services::pages::calendar, "calendar"},
    {services::pages::protocols, "protocols"}, {services::pages::clients, "clients"},
    {services::pages::vehicles, "vehicles"},   {services::pages::sync, "sync"},
    {services::pages::settings, "settings"}};

// A dialog or screen of the program, opened through its own entrance; the
// task lives until the screen is closed.
struct WalkedScreen {
    const char* name;
    std::function<QCoro::Task<void>()> open;
    QString shownBy;  // the object name that tells the screen is in place
};

// The whole program over a workshop with long names, the longest plate and
// a full VIN, closed and open protocols and reservations, at a fixed time,
// with what the tests need to walk its pages and screens from the keyboard.
class WorkshopWindowFixture : public AppWindowFixture {
protected:
    std::shared_ptr<const store::Clock> makeClock() override;
    void SetUp() override;

    static QWidget* focused();
    // A key typed where the focus is (into the window when nothing has it).
    void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Presses a button the way the keyboard does: focus, then Space.
    void press(const QString& name);
    void showPage(int index);
    void resizeTo(const WindowSize& size);
    // Lets layouts, loads and the 140 ms transitions settle.
    void settle() const;
    // Saves the window as <name>.png when WELMORA_SCREENSHOT_DIR is set.
    void shoot(const std::string& name) const;
    // Closes what the navigator shows on top until only the pages are left.
    void closeAll();
    // What the navigator shows on top, or the window when it shows nothing.
    QWidget* top() const;
    // Opens the issue wizard over the workshop's first client and car and
    // calls `look` on each of its four steps, with `empty` also on the first
    // step before anything is chosen; `at` ends each place's name.
    void walkWizardSteps(const std::function<void(const std::string& where)>& look,
                         const std::string& at, bool empty);

    // Every dialog and pushed screen of the walk; the restore confirmation
    // picks a backup made at `backup` first.
    std::vector<WalkedScreen> walkedScreens(const QString& backup);

private:
    void seedWorkshop();
};

}  // namespace welmora::test
