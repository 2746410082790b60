/*
 * Fills the test database with a small workshop and drives the main window over it with key
 * events, waits and pictures. SetUp() builds the base window first, seeds the rows and then waits
 * for the window to be active, because the typing helpers go by the focus. The other methods are
 * steps for tests: typing, pressing, changing page or size, waiting for rest, and closing what the
 * navigator holds. walkWizardSteps() and walkedScreens() put those steps together to reach screens
 * by the ids seeded here, such as "c1", "v1" and "p1", so renaming a seeded row breaks the walks.
 */
#include "support/WorkshopWindowFixture.h"

#include "fleet/ui/ClientDetailsScreen.h"
#include "protocols/ui/ProtocolWizard.h"
#include "services/AppServices.h"
#include "services/Pages.h"
#include "shell/HomeShell.h"
#include "shell/MainWindow.h"
#include "store/records/Companions.h"
#include "store/schema/AppDatabase.h"
#include "store/sql/RowWriter.h"
#include "support/WorkshopSeed.h"
#include "views/navigation/Navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRect>
#include <QTest>

namespace welmora::test {

using store::DateTime;
using store::ProtocolKind;
using store::ProtocolStatus;
namespace pages = services::pages;

std::string sizeName(const WindowSize& size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::shared_ptr<const store::Clock> WorkshopWindowFixture::makeClock()
{
    // The seeded dates lie around this moment: p1 was due two days earlier, on 12 March, and both
    // reservations begin after it. Moving the clock changes what counts as late or upcoming.
    return std::make_shared<store::ManualClock>(DateTime::utcTime(2026, 3, 14, 9, 20, 30));
}

void WorkshopWindowFixture::SetUp()
{
    AppWindowFixture::SetUp();
    seedWorkshop();
    mainWindow()->activateWindow();
    // Without an active window QApplication::focusWidget() is null, and type() would send its keys
    // to the main window instead of the focused widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow()));
}

// Vehicles and clients go in before protocols and reservations, which refer to them by id.
void WorkshopWindowFixture::seedWorkshop()
{
    store::AppDatabase& db = database();
    const DateTime t0 = DateTime::local(2026, 1, 5, 9, 0);
    struct V {
        const char* id;
        const char* plate;
        const char* make;
        const char* model;
        const char* vin;
    };
    // The first plate has 20 characters and each VIN the full 17, so layouts are tried with long
    // values.
    const V vehicles[] = {
        {"v1", "WPR 12345 ABCDEFGHIJ", "Volkswagen", "Transporter Kombi Długi",
         "WVWZZZ3CZWE689725"},
        {"v2", "WX 2002B", "Škoda", "Octavia Combi", "TMBJG7NE8L0123456"},
        {"v3", "KR 6006F", "Mercedes-Benz", "Sprinter 316 CDI", "WDB9066331S123456"},
    };
    for (const V& v : vehicles) {
        auto row = store::VehiclesCompanion::insert(v.id, t0, t0, v.plate);
        // Makes and models hold letters such as "Š" and "ł" and need fromUtf8(); the VINs are
        // plain ASCII, for which Latin-1 is enough.
        row.setMake(QString::fromUtf8(v.make)).setModel(QString::fromUtf8(v.model));
        row.setVin(QString::fromLatin1(v.vin)).setProductionYear(2021);
        await(store::insertRow(db, row));
    }
    const QStringList names = {QStringLiteral("Grzegorz Brzęczyszczykiewicz-Wiśniewski"),
                               QStringLiteral("Małgorzata Szczepańska-Jabłońska"),
                               QStringLiteral("Przedsiębiorstwo Usługowo-Handlowe Żółw")};
    for (int i = 0; i < names.size(); ++i) {
        // The ids count from one, so index 0 becomes "c1", the client that the wizard and the
        // client details open.
        auto row = store::ClientsCompanion::insert("c" + QString::number(i + 1), t0, t0, names[i]);
        row.setPhone(QStringLiteral("+48 600 700 800"))
            .setEmail(QStringLiteral("malgorzata.szczepanska@przedsiebiorstwo.pl"))
            .setIdDocumentNumber(QStringLiteral("ABC123456"));
        await(store::insertRow(db, row));
    }
    // Each issue is due back nine days after it was made.
    const SeedProtocol protocols[] = {
        {"p1", "v1", "c1", ProtocolKind::issue, ProtocolStatus::finalized,
         DateTime::local(2026, 3, 3, 9, 0), DateTime::local(2026, 3, 12, 9, 0)},
        {"p2", "v2", "c2", ProtocolKind::issue, ProtocolStatus::finalized,
         DateTime::local(2026, 2, 10, 9, 0), DateTime::local(2026, 2, 19, 9, 0)},
        {"p3", "v2", "c2", ProtocolKind::return_, ProtocolStatus::finalized,
         DateTime::local(2026, 3, 6, 14, 0), std::nullopt, "p2"},
        {"p4", "v3", "c3", ProtocolKind::issue, ProtocolStatus::draft,
         DateTime::local(2026, 3, 14, 8, 40), DateTime::local(2026, 3, 23, 8, 40)},
    };
    // The set holds one of each state: p1 is an issue that no return names, p2 is answered by the
    // return p3, which carries its id and has no due date, and p4 is a draft.
    seedProtocols(db, protocols, 123456);
    // r1 takes v3 from 16 March, inside the time of the draft p4 on the same car (14 to 23 March).
    const SeedReservation reservations[] = {
        {"r1", "v3", "c3", store::ReservationKind::reservation,
         "Auto zastępcze po kolizji na skrzyżowaniu", DateTime::local(2026, 3, 16, 9, 0),
         DateTime::local(2026, 3, 23, 9, 0)},
        {"r2", "v2", "c1", store::ReservationKind::reservation, "Naprawa blacharska",
         DateTime::local(2026, 3, 18, 14, 30), DateTime::local(2026, 3, 21, 12, 0)},
    };
    seedReservations(db, reservations, t0);
}

// Null when no widget of the application has the focus, so callers have to check, as type() does.
QWidget* WorkshopWindowFixture::focused()
{
    return QApplication::focusWidget();
}

void WorkshopWindowFixture::type(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = focused() ? focused() : static_cast<QWidget*>(mainWindow());
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

// A failed ASSERT leaves press() alone; the calling test or helper runs on with its next
// statement.
void WorkshopWindowFixture::press(const QString& name)
{
    auto* button = find<QAbstractButton>(name);
    ASSERT_TRUE(button) << "no button named " << name.toStdString();
    // Qt gives neither focus nor key events to a disabled button, so a press sent too early would
    // be lost without a trace.
    ASSERT_EVENTUALLY(button->isVisible() && button->isEnabled());
    button->setFocus(Qt::TabFocusReason);
    // A button clicks when Space is released, and keyClick() sends both the press and the release.
    QTest::keyClick(button, Qt::Key_Space);
}

void WorkshopWindowFixture::showPage(int index)
{
    // Qt's digit keys have consecutive codes, so index 0 sends Ctrl+1 and index 2 sends Ctrl+3.
    // This holds up to index 8, which is Ctrl+9.
    type(Qt::Key_1 + index, Qt::ControlModifier);
    ASSERT_EQ(shell()->selectedIndex(), index);
}

void WorkshopWindowFixture::resizeTo(const WindowSize& size)
{
    mainWindow()->resize(size.width, size.height);
    QCoreApplication::processEvents();
    // A layout whose minimum size is larger than asked keeps the window bigger, and the step then
    // fails here.
    ASSERT_EVENTUALLY(mainWindow()->size() == QSize(size.width, size.height));
}

// A loaded machine (the sanitizer build beside other tests) can take longer
// than the transitions' time, so it also waits until no widget of the window
// has moved or changed its size between two looks, or three seconds passed.
void WorkshopWindowFixture::settle() const
{
    QTest::qWait(250);
    // Places are taken relative to each widget's own window, so moving a whole window doesn't
    // count as a change. A widget that appears or goes changes the length of the list and does
    // count.
    const auto look = [this] {
        std::vector<QRect> where;
        for (const QWidget* w : mainWindow()->findChildren<QWidget*>()) {
            if (w->isVisible()) {
                where.emplace_back(w->mapTo(w->window(), QPoint()), w->size());
            }
        }
        return where;
    };
    QElapsedTimer waited;
    waited.start();
    std::vector<QRect> last = look();
    // The quickest way out takes about 310 ms: the first 250, then one look 60 ms after the last
    // that finds the same places. Running out of time is no failure; the caller simply goes on.
    while (waited.elapsed() < 3000) {
        QTest::qWait(60);
        std::vector<QRect> now = look();
        if (now == last) {
            return;
        }
        last = std::move(now);
    }
}

void WorkshopWindowFixture::shoot(const std::string& name) const
{
    const QString folder = qEnvironmentVariable("WELMORA_SCREENSHOT_DIR");
    // An unset and an empty variable both mean no pictures. The folder has to exist, because
    // save() creates just the file.
    if (!folder.isEmpty()) {
        mainWindow()->grab().save(
            QDir(folder).filePath(QString::fromStdString(name) + QStringLiteral(".png")));
    }
}

void WorkshopWindowFixture::closeAll()
{
    // The limit of six keeps a screen that refuses to close from looping forever; the check after
    // the loop then reports it.
    for (int i = 0; i < 6 && navigator()->depth() > 0; ++i) {
        navigator()->pop();
        QCoreApplication::processEvents();
    }
    ASSERT_EVENTUALLY(navigator()->depth() == 0);
    // Closed screens delete themselves on a later turn; none is found again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QWidget* WorkshopWindowFixture::top() const
{
    return navigator()->depth() > 0 ? navigator()->topContent()
                                    : static_cast<QWidget*>(mainWindow());
}

void WorkshopWindowFixture::walkWizardSteps(
    const std::function<void(const std::string& where)>& look, const std::string& at, bool empty)
{
    const store::Client client = *test::await(services().clients.getById("c1"));
    const store::Vehicle vehicle = *test::await(services().vehicles.getById("v1"));
    // The task is kept in a local variable because it lives as long as the wizard is open; it is
    // checked once everything is closed.
    QCoro::Task<void> task =
        services().protocolEntrances().openIssueWizard(shell()->page(shell()->selectedIndex()));
    protocols::ProtocolWizard* wizard = nullptr;
    // The assignment is part of the condition, so each new try looks the wizard up again until it
    // exists and is visible.
    ASSERT_EVENTUALLY((wizard = find<protocols::ProtocolWizard>("protocolWizard")) &&
                      wizard->isVisible());
    if (empty) {
        look("wizard-step-0-empty" + at);
    }
    wizard->state().chooseClient(client);
    wizard->state().chooseVehicle(vehicle);
    // The choices go straight into the state, so the plate's widget is awaited as the sign that
    // the screen has followed.
    ASSERT_EVENTUALLY(find("wizardPlate"));
    look("wizard-step-0" + at);
    // Three presses lead from step 0 to step 3. With `at` as "-a" the names run from
    // "wizard-step-1-a" to "wizard-step-3-a".
    for (int step = 1; step <= 3; ++step) {
        press("wizardNext");
        ASSERT_EVENTUALLY(wizard->state().step() == step);
        look("wizard-step-" + std::to_string(step) + at);
    }
    closeAll();
    // The opener's coroutine has to end once its wizard is closed.
    ASSERT_EVENTUALLY(task.isReady());
}

// The entries copy the local helpers and `backup`, so the list may outlive this call, but they
// keep `this` and must not outlive the fixture.
std::vector<WalkedScreen> WorkshopWindowFixture::walkedScreens(const QString& backup)
{
    // The page is looked up when an entry is opened, not when the list is built.
    auto fromPage = [this] {
        return shell()->page(shell()->selectedIndex());
    };
    // Turns a task with any result into the Task<void> that WalkedScreen::open needs. The task is
    // a by-value parameter and so lives in the coroutine's own frame.
    auto discard = [](auto task) -> QCoro::Task<void> {
        co_await std::move(task);
    };
    // What a screen opened by its button gives: nothing to wait for.
    auto shown = []() -> QCoro::Task<void> {
        // This statement is what makes the lambda a coroutine that returns a finished task.
        co_return;
    };
    return {
        {"new-client",
         [=, this] { return discard(services().fleetEntrances().showNewClientDialog(fromPage())); },
         "clientFormDialog"},
        {"new-vehicle",
         [=, this] {
             return discard(services().fleetEntrances().showNewVehicleDialog(fromPage()));
         },
         "vehicleFormDialog"},
        {"client-details",
         [=, this] { return fleet::ClientDetailsScreen::open(fromPage(), services(), "c1"); },
         "clientDetailsScreen"},
        {"vehicle-details",
         [=, this] { return services().fleetEntrances().openVehicleDetails(fromPage(), "v1"); },
         "vehicleDetailsScreen"},
        {"closed-protocol",
         [=, this] { return services().protocolEntrances().openProtocolDetails(fromPage(), "p1"); },
         "amendButton"},
        // By the calendar's button, once the calendar shows its fleet.
        {"reservation-editor",
         [=, this] {
             // This entry and the restore one change the selected page and leave it changed for
             // whatever is opened next.
             showPage(pages::calendar);
             waitUntil([&] {
                 QWidget* skeleton = find("calendarSkeleton");
                 // A skeleton that isn't found yet counts as still loading.
                 return skeleton && !skeleton->isVisible();
             });
             press("newReservationButton");
             return shown();
         },
         "reservationEditor"},
        // From the backup tab: a backup made there, then picked for a restore.
        {"restore-confirmation",
         [=, this] {
             showPage(pages::settings);
             press("tabBackup");
             // The answer is queued before the press that asks for it, one for each of the two
             // presses.
             fileDialogs().folderAnswers.push_back(backup);
             press("backupButton");
             // This wait means something just for a path that didn't exist before the walk.
             waitUntil([&] { return QFileInfo::exists(backup); });
             // The card is busy until the copy is done.
             waitUntil([&] {
                 auto* restore = find<QAbstractButton>("restoreButton");
                 return restore && restore->isEnabled();
             });
             fileDialogs().folderAnswers.push_back(backup);
             press("restoreButton");
             return shown();
         },
         "restoreConfirmDialog"},
    };
}

}  // namespace welmora::test
