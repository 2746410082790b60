/*
 * Drives the fleet calendar as a user would, with mouse and key events sent to a hosted screen,
 * and checks the outcome in its widgets, in what it paints and in the stored rows. A test first
 * stores vehicles, reservations or handovers, then opens the screen, acts on it, and polls until
 * the effect shows, because saves and dialogs finish over later turns of the event loop. Widgets
 * are looked up by object name and bars by an id with the prefix "reservation:" or "protocol:".
 * The dates lean on the fixture's fixed clock: what counts as today, as overdue or as the proposed
 * term follows from it, so moving the clock means recalculating the expected texts.
 */
#include "fleet/core/CalendarRules.h"
#include "fleet/ui/CalendarTimeline.h"
#include "fleet/ui/FleetCalendarScreen.h"
#include "fleet/ui/FleetScreens.h"
#include "fleet/ui/FormScrollArea.h"
#include "fleet/ui/ReservationEditorDialog.h"
#include "store/records/Companions.h"
#include "store/sql/RowWriter.h"
#include "support/CalendarData.h"
#include "support/FakeEntrances.h"
#include "support/PageFixture.h"
#include "support/PaintedText.h"
#include "support/TabWalk.h"
#include "support/TextFit.h"
#include "support/Timers.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/SearchField.h"
#include "views/widgets/StatusPill.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>

#include <functional>

#include <gtest/gtest.h>

using namespace welmora;
using fleet::CalendarScale;
using fleet::CalendarTimeline;
using fleet::FleetCalendarScreen;
using store::DateTime;
using store::ReservationKind;
using test::await;
using test::local;
using test::waitUntil;

// The fixture's clock stands at Saturday 14 March 2026, 10:20 in Warsaw.

namespace {

// Gives the tests a database with one client, ways to add fleet data, and name-based access to the
// widgets under the fixture's navigator. The ASSERT macros inside the void helpers end just the
// helper; the calling test runs on, so one missing button may be followed by further failures.
class CalendarScreenTest : public test::PageFixture {
protected:
    // Borrowed: the services own the recorder once the constructor has handed it over, so this
    // pointer must not be deleted here or used after the services are gone.
    test::RecordingProtocolEntrances* protocolScreens = nullptr;

    CalendarScreenTest()
    {
        // The raw pointer is taken before the move, since the unique_ptr is null afterwards.
        auto recorder = std::make_unique<test::RecordingProtocolEntrances>();
        protocolScreens = recorder.get();
        services->setEntrances(std::move(recorder),
                               std::make_unique<fleet::FleetScreens>(*services));
        // Handovers refer to this client by its id "c1", so the row has to exist before
        // addHandover runs. The name returns in bar texts, and as the title of a reservation saved
        // without a description.
        await(store::insertRow(
            *db, store::ClientsCompanion::insert("c1", clock->now(), clock->now(), "Anna Nowak")));
    }

    // The caller picks the id, so a test can name the car later in a reservation, in SQL or in a
    // check of the editor's form.
    void addVehicle(const QString& id, const QString& plate, const QString& make = "Toyota",
                    const QString& model = "Yaris")
    {
        await(store::insertRow(
            *db, store::VehiclesCompanion::insert(id, clock->now(), clock->now(), plate)
                     .setMake(make)
                     .setModel(model)));
    }

    // Goes through the reservations service and returns the id it assigned, which a test needs to
    // build the bar's id and to read the row back. An end of nullopt makes the reservation
    // open-ended.
    QString addReservation(const QString& vehicle, DateTime start, std::optional<DateTime> end,
                           const QString& title,
                           ReservationKind kind = ReservationKind::reservation,
                           std::optional<QString> notes = std::nullopt)
    {
        return await(services->reservations.create(vehicle, kind, start, end, title, std::nullopt,
                                                   notes))
            .id();
    }

    // Stores a finalized issue protocol directly, with the moment of finalizing used for its other
    // timestamps as well. Whether it shows as overdue depends on expectedReturn against the clock:
    // due on 12 March 18:00 it is late on 14 March, due on 16 March it is not. Its bar is found
    // under "protocol:" plus the id.
    void addHandover(const QString& id, const QString& vehicle, DateTime finalizedAt,
                     std::optional<DateTime> expectedReturn)
    {
        auto row = store::ProtocolsCompanion::insert(id, finalizedAt, finalizedAt, vehicle, "c1",
                                                     store::ProtocolKind::issue, "WYD/" + id);
        row.setStatus(store::ProtocolStatus::finalized).setFinalizedAt(finalizedAt);
        if (expectedReturn) {
            row.setExpectedReturnAt(*expectedReturn);
        }
        await(store::insertRow(*db, row));
    }

    // The screen once its first snapshot shows `rows` rows.
    FleetCalendarScreen* open(int rows)
    {
        // A row count alone is not enough to wait for: the timeline gives way to another view when
        // there is nothing to list, so its visibility is awaited too.
        auto* screen = host(new FleetCalendarScreen(*services));
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns a pointer. After a failed wait the caller still receives the
        // screen.
        EXPECT_TRUE(waitUntil([&] {
            return screen->timeline()->rowCount() == rows && screen->timeline()->isVisible();
        }));
        test::deliverPosted();
        return screen;
    }

    // Finds the first widget of that name and type under the navigator that no hidden parent
    // conceals, and gives null when there is none. Tests read null as "not open", so a hidden
    // widget of the same name must not count. Look a dialog's widgets up again each time it opens;
    // pointers from the previous opening may be dead.
    template <class T = QWidget>
    T* shown(const QString& name) const
    {
        for (T* w : navigator->findChildren<T*>(name)) {
            if (w->isVisibleTo(navigator.get())) {
                return w;
            }
        }
        return nullptr;
    }

    // A missing label yields a text that no expected value equals, so the comparison fails with a
    // readable message instead of dereferencing null.
    QString labelText(const QString& name) const
    {
        auto* label = shown<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }

    // Waits for the button first, so a test can press something that the previous step is still
    // bringing up, such as a button in a side panel.
    void press(const QString& name)
    {
        ASSERT_TRUE(waitUntil([&] { return shown<QAbstractButton>(name) != nullptr; }))
            << name.toStdString();
        auto* button = shown<QAbstractButton>(name);
        // A click on a disabled button has no effect, and the test would then fail much later at
        // some wait; this stops at the cause. It also means that press cannot be used to show that
        // a button is disabled.
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Drags the bar of the event by `dx` pixels through its body (or an edge).
    void drag(CalendarTimeline* timeline, const QString& eventId, double dx, double from = 0.5)
    {
        // Takes the bare reservation id and adds the prefix itself; a handover's bar cannot be
        // dragged with this helper.
        const std::optional<QRectF> bar = timeline->barRect("reservation:" + eventId);
        ASSERT_TRUE(bar) << eventId.toStdString();
        // The share of the width decides what is grabbed. On a bar 100 pixels wide, 0.5 presses 50
        // pixels in and moves the whole term, while 0.97 presses 3 pixels from the right edge and
        // shifts the end alone.
        const QPoint start(int(bar->left() + bar->width() * from), int(bar->center().y()));
        QWidget* viewport = timeline->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        QTest::mouseMove(viewport, start + QPoint(int(dx / 2), 0));
        QTest::mouseMove(viewport, start + QPoint(int(dx), 0));
        // Checked before the release, which ends the drag. A failed EXPECT lets the release go out
        // all the same, so the button is not left pressed for the steps that follow.
        EXPECT_TRUE(timeline->isDragging());
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(int(dx), 0));
    }

    // Reads the row anew on each call, which is what lets waitUntil poll it for a change. The
    // reservation must exist: the result is dereferenced without a check. A cancelled one still
    // counts, as it keeps its row and changes its status.
    store::Reservation stored(const QString& id)
    {
        return *await(services->reservations.getById(id));
    }
};

}  // namespace

// Goes the whole way of a move: drag, confirmation with both terms, the stored row, and the bar
// redrawn from the new data.
TEST_F(CalendarScreenTest, DraggingAReservationByAnHourInTheDayViewMovesItWhenConfirmed)
{
    addVehicle("v1", "WA12345");
    const QString id =
        addReservation("v1", local(2026, 3, 14, 12), local(2026, 3, 14, 14), "Auto na weekend");
    FleetCalendarScreen* screen = open(1);
    press("scaleDay");
    ASSERT_EQ(screen->scale(), CalendarScale::day);
    CalendarTimeline* timeline = screen->timeline();
    // An hour is a 24th of the width because 14 March has 24 hours. On a day when the clocks
    // change this divisor would be 23 or 25.
    const double hour = timeline->timelineWidth() / 24;

    // While dragging, the bar keeps its place and shows the moved times.
    const std::optional<QRectF> before = timeline->barRect("reservation:" + id);
    ASSERT_TRUE(before);
    QWidget* viewport = timeline->viewport();
    const QPoint start = before->center().toPoint();
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // The distance is cut to whole pixels, so it can fall a little short of an hour, yet the start
    // is expected at exactly 13:00. The check therefore relies on the drag being rounded to a
    // step.
    QTest::mouseMove(viewport, start + QPoint(int(hour), 0));
    ASSERT_TRUE(timeline->isDragging());
    // The bar's rectangle is deliberately compared with the old one: during a drag it is the shown
    // event that carries the new start, while the layout waits for the stored change.
    EXPECT_EQ(timeline->barRect("reservation:" + id), before);
    EXPECT_TRUE(
        timeline->shownEvent("reservation:" + id)->start.isAtSameMomentAs(local(2026, 3, 14, 13)));
    shot("calendar-dragging");
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(int(hour), 0));

    ASSERT_TRUE(waitUntil([&] { return shown("rescheduleDialog") != nullptr; }));
    // A drag by the body shifts both ends, so the two hours from 12:00 to 14:00 become 13:00 to
    // 15:00.
    EXPECT_EQ(labelText("formerTermValue"),
              QString::fromUtf8("14 marca 2026, 12:00 → 14 marca 2026, 14:00"));
    EXPECT_EQ(labelText("newTermValue"),
              QString::fromUtf8("14 marca 2026, 13:00 → 14 marca 2026, 15:00"));
    // The new term overlaps the reservation's own stored one between 13:00 and 14:00. No warning
    // may come of that: a reservation does not collide with itself.
    EXPECT_FALSE(shown("conflictWarning"));
    press("rescheduleConfirm");
    ASSERT_TRUE(
        waitUntil([&] { return stored(id).startAt().isAtSameMomentAs(local(2026, 3, 14, 13)); }));
    EXPECT_TRUE(stored(id).endAt()->isAtSameMomentAs(local(2026, 3, 14, 15)));
    // The stream brings the bar to its new place.
    EXPECT_TRUE(waitUntil([&] {
        // The bar may be missing for a moment while the data is refreshed, hence the test for a
        // value before reading it. One pixel of tolerance absorbs rounding.
        const auto moved = timeline->barRect("reservation:" + id);
        return moved && std::abs(moved->left() - (before->left() + hour)) < 1;
    }));
}

// The confirmation still opens for a colliding term, so that the user sees why it is refused, but
// it offers no way to accept it.
TEST_F(CalendarScreenTest, ACollidingRescheduleCannotBeConfirmed)
{
    addVehicle("v1", "WA12345");
    // The end is dragged from 14:00 to 17:00, an hour past the start of the second reservation at
    // 16:00.
    const QString first =
        addReservation("v1", local(2026, 3, 14, 12), local(2026, 3, 14, 14), "Pierwsza");
    addReservation("v1", local(2026, 3, 14, 16), local(2026, 3, 14, 18), "Druga");
    FleetCalendarScreen* screen = open(1);
    press("scaleDay");
    // Its end dragged three hours on runs into the second reservation.
    drag(screen->timeline(), first, screen->timeline()->timelineWidth() / 24 * 3, 0.97);

    ASSERT_TRUE(waitUntil([&] { return shown("rescheduleDialog") != nullptr; }));
    // The start stays at 12:00, which shows that the press at 0.97 of the width took hold of the
    // end and not of the whole bar.
    EXPECT_EQ(labelText("newTermValue"),
              QString::fromUtf8("14 marca 2026, 12:00 → 14 marca 2026, 17:00"));
    EXPECT_TRUE(shown("conflictWarning"));
    // Read straight from the widget, since press demands an enabled button.
    EXPECT_FALSE(shown<QPushButton>("rescheduleConfirm")->isEnabled());
    shot("calendar-reschedule-conflict");
    press("rescheduleCancel");
    EXPECT_TRUE(waitUntil([&] { return !shown("rescheduleDialog"); }));
    // Dismissing the dialog must leave the stored end at 14:00, so the row is read back and not
    // just the screen.
    EXPECT_TRUE(stored(first).endAt()->isAtSameMomentAs(local(2026, 3, 14, 14)));
}

// Covers two ways for a write to fail: the row is gone, and the database raises an error. The
// trigger is set up after the first half because it refuses each UPDATE on reservations from then
// on. ABORT undoes the statement and passes its message to the caller, which is how that text can
// reach the snack bar.
TEST_F(CalendarScreenTest, FailedRescheduleAndCancelShowASnackBar)
{
    addVehicle("v1", "WA12345");
    // Both reservations lie in the week of 9 to 15 March that the screen opens on, so each bar can
    // be reached without stepping the calendar.
    const QString moved =
        addReservation("v1", local(2026, 3, 14, 12), local(2026, 3, 14, 14), "Przesuwana");
    const QString kept =
        addReservation("v1", local(2026, 3, 12, 12), local(2026, 3, 12, 16), "Odwoływana");
    FleetCalendarScreen* screen = open(1);

    // The reservation is removed while the confirmation is open.
    drag(screen->timeline(), moved, screen->timeline()->timelineWidth() / 7);
    // The dialog has to be open before the row is deleted. Deleted earlier, there would be no bar
    // to drag and no term to confirm.
    ASSERT_TRUE(waitUntil([&] { return shown("rescheduleDialog") != nullptr; }));
    execute("DELETE FROM reservations WHERE id = '" + moved + "'");
    press("rescheduleConfirm");
    EXPECT_TRUE(waitUntil([&] {
        return snackbar() == QString::fromUtf8("Rezerwacja nie istnieje.");
    })) << snackbar().toStdString();

    // The database refuses the change of status.
    execute(
        "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON reservations "
        "BEGIN SELECT RAISE(ABORT, 'zapis zablokowany'); END");
    // Guards the dereference on the next line: without a bar the test stops here instead of
    // reading an empty optional.
    ASSERT_TRUE(screen->timeline()->barRect("reservation:" + kept));
    const QRectF bar = *screen->timeline()->barRect("reservation:" + kept);
    QTest::mouseClick(screen->timeline()->viewport(), Qt::LeftButton, {}, bar.center().toPoint());
    ASSERT_TRUE(screen->selection() && screen->selection()->isEvent());
    press("cancelReservation");
    ASSERT_TRUE(waitUntil([&] { return shown("cancelReservationDialog") != nullptr; }));
    press("confirmCancel");
    // Just the start is compared, because the reason given by the database follows the fixed
    // sentence; the reason is checked separately below.
    EXPECT_TRUE(waitUntil([&] {
        return snackbar().startsWith(QString::fromUtf8("Nie udało się odwołać rezerwacji."));
    })) << snackbar().toStdString();
    EXPECT_TRUE(snackbar().contains("zapis zablokowany"));
    // Nothing changed, and the panel stays open.
    EXPECT_EQ(stored(kept).status(), store::ReservationStatus::planned);
    // The selection has to survive the failure, so that the user can try again without finding the
    // bar a second time.
    EXPECT_TRUE(screen->selection().has_value());
}

// Backs out of the cancellation once and then goes through with it, on a reservation without an
// end.
TEST_F(CalendarScreenTest, CancellingFromThePanel)
{
    addVehicle("v1", "WA12345");
    // With no end stored, the bar still gets a rectangle whose centre can be clicked, and the
    // panel words the duration instead of computing one.
    const QString id = addReservation("v1", local(2026, 3, 13, 9), std::nullopt, "Bez końca");
    FleetCalendarScreen* screen = open(1);
    const QRectF bar = *screen->timeline()->barRect("reservation:" + id);
    QTest::mouseClick(screen->timeline()->viewport(), Qt::LeftButton, {}, bar.center().toPoint());
    ASSERT_TRUE(waitUntil([&] { return shown("calendarSidePanel") != nullptr; }));
    EXPECT_EQ(labelText("eventDuration"), QString::fromUtf8("Czas trwania: bez ustalonego końca"));
    shot("calendar-event-panel");

    press("cancelReservation");
    ASSERT_TRUE(waitUntil([&] { return shown("cancelReservationDialog") != nullptr; }));
    press("keepReservation");
    // The first dialog must be gone before the next press. Otherwise the following wait could be
    // met by the old dialog, and the test would go on with one that is closing.
    EXPECT_TRUE(waitUntil([&] { return !shown("cancelReservationDialog"); }));
    EXPECT_TRUE(screen->selection().has_value());

    press("cancelReservation");
    ASSERT_TRUE(waitUntil([&] { return shown("cancelReservationDialog") != nullptr; }));
    press("confirmCancel");
    ASSERT_TRUE(
        waitUntil([&] { return stored(id).status() == store::ReservationStatus::cancelled; }));
    // Selection and panel are checked together, since the panel is expected to close with the
    // selection that it describes.
    EXPECT_TRUE(waitUntil([&] { return !screen->selection() && !shown("calendarSidePanel"); }));
    // The row remains with the status cancelled; it is the timeline that stops drawing it.
    EXPECT_TRUE(waitUntil([&] { return !screen->timeline()->barRect("reservation:" + id); }));
}

// The same keys mean different things by focus: on the grid they step the calendar, in the search
// field they edit text.
TEST_F(CalendarScreenTest, KeyboardStepsGoesToTodayAndClosesThePanel)
{
    addVehicle("v1", "WA12345");
    FleetCalendarScreen* screen = open(1);
    auto* today = shown<QPushButton>("todayButton");
    // 14 March is a Saturday, so its week runs from Monday 9 to Sunday 15 March. Kept for
    // comparison after the steps away and back.
    const QString thisWeek = labelText("rangeTitle");
    EXPECT_EQ(thisWeek, QString::fromUtf8("9 — 15 marca 2026"));
    // The button has nowhere to go while the range shown already contains now.
    EXPECT_FALSE(today->isEnabled());
    // No click into the grid first: it has the focus once shown.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(labelText("rangeTitle"), QString::fromUtf8("16 — 22 marca 2026"));
    EXPECT_TRUE(today->isEnabled());
    // Two steps back from 16 to 22 March: the first returns to the current week, the second
    // reaches 2 to 8 March.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(labelText("rangeTitle"), QString::fromUtf8("2 — 8 marca 2026"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T);
    EXPECT_EQ(labelText("rangeTitle"), thisWeek);
    EXPECT_FALSE(today->isEnabled());

    // Escape does nothing without a selection, and closes the panel with one.
    QTest::keyClick(screen->timeline(), Qt::Key_Escape);
    EXPECT_FALSE(screen->selection());
    // This point lies in the label column of the first row. The car has no bars, so the selection
    // made here is the vehicle itself.
    QTest::mouseClick(screen->timeline()->viewport(), Qt::LeftButton, {}, QPoint(40, 33));
    ASSERT_TRUE(screen->selection());
    ASSERT_TRUE(waitUntil([&] { return shown("calendarSidePanel") != nullptr; }));
    QTest::keyClick(screen->timeline(), Qt::Key_Escape);
    EXPECT_FALSE(screen->selection());
    EXPECT_TRUE(waitUntil([&] { return !shown("calendarSidePanel"); }));

    // In the search field the keys are text.
    auto* search = shown<views::SearchField>("calendarSearch");
    // The focus goes to the inner line edit, the widget that takes the typed keys, and not to the
    // SearchField around it.
    search->lineEdit()->setFocus();
    QTest::keyClick(search->lineEdit(), Qt::Key_T);
    QTest::keyClick(search->lineEdit(), Qt::Key_Right);
    EXPECT_EQ(labelText("rangeTitle"), thisWeek);
    // The key typed a lower-case letter into the filter and Right moved the caret; the range title
    // checked above stayed the same.
    EXPECT_EQ(screen->filter().query, "t");
}

// Walks through the three scales with a varied fleet for the screenshots, then lets the clock pass
// midnight.
TEST_F(CalendarScreenTest, ScalesNavigationAndTheMinute)
{
    addVehicle("v1", "WA12345");
    // Due back on 16 March, so it is not late on the 14th, and its term runs past the end of the
    // week shown.
    addHandover("p1", "v1", local(2026, 3, 12, 9), local(2026, 3, 16, 18));
    addVehicle("v2", "WB777", "Skoda", "Fabia");
    // This block and the two terms after it all cover 12 March from 08:00 to 12:00, so three bars
    // compete for the same stretch of one row.
    addReservation("v2", local(2026, 3, 10, 8), local(2026, 3, 12, 17), "Po szkodzie",
                   ReservationKind::blocked);
    addReservation("v2", local(2026, 3, 11, 8), local(2026, 3, 13, 8), "Przegląd",
                   ReservationKind::service);
    addReservation("v2", local(2026, 3, 12, 8), local(2026, 3, 12, 12), "Trzecie");
    addReservation("v2", local(2026, 3, 14, 8), std::nullopt, "Auto dla Kowalskiego");
    FleetCalendarScreen* screen = open(2);
    shot("calendar-week");
    press("scaleMonth");
    EXPECT_EQ(labelText("rangeTitle"), QString::fromUtf8("marzec 2026"));
    shot("calendar-month");
    press("nextButton");
    EXPECT_EQ(labelText("rangeTitle"), QString::fromUtf8("kwiecień 2026"));
    // From April the week scale goes to the week that contains 1 April, a Wednesday, and that week
    // begins on 30 March.
    press("scaleWeek");
    EXPECT_EQ(labelText("rangeTitle"), QString::fromUtf8("30 marca — 5 kwietnia 2026"));
    // Back to the present before changing the scale; otherwise the day view would open on a day of
    // the week just shown and not on 14 March.
    press("todayButton");
    press("scaleDay");
    EXPECT_EQ(labelText("rangeTitle"), QString::fromUtf8("sobota, 14 marca 2026"));
    shot("calendar-day");

    // The minute moves now on: past midnight "Dzisiaj" is enabled again.
    clock->set(local(2026, 3, 15, 0, 1));
    // Setting the clock alone does not tell the screen anything. It takes up the time when its
    // timer fires, and firing it by hand saves waiting a minute. The view stays on 14 March while
    // now is 00:01 on the 15th, so the range no longer contains today.
    test::fireNow(screen->minuteTimer());
    EXPECT_TRUE(screen->now().isAtSameMomentAs(local(2026, 3, 15, 0, 1)));
    EXPECT_TRUE(shown<QPushButton>("todayButton")->isEnabled());
}

// The day view as painted on the two days the clocks change: one head per
// hour that passes, labelled with the clock's hour at its start, only the
// head of now's hour in blue (of the two 2:00 hours of the autumn day, the one
// now is in), and a bar from 12:00 under the head "12".
TEST_F(CalendarScreenTest, DayViewHeadsOnTheDaysTheClocksChange)
{
    // The moments are given in UTC because the local time 2:30 occurs twice on the autumn day.
    // 08:30 UTC on 29 March is 10:30 at two hours ahead, and 01:30 UTC on 25 October is 2:30 at
    // one hour ahead, the later of the two.
    const struct {
        const char* name;
        DateTime now;
        const char* heads;
        // An index into the heads, not an hour. In spring the missing 2 puts the head "10" at
        // index 9; in autumn the second "2" is at index 3.
        int nowColumn;
    } cases[] = {
        {"spring, 10:30 summer time", DateTime::utcTime(2026, 3, 29, 8, 30),
         "0 1 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23", 9},
        {"autumn, 2:30 the second time", DateTime::utcTime(2026, 10, 25, 1, 30),
         "0 1 2 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23", 3},
    };
    // Added once, as both cases share the database. The spring reservation is still stored during
    // the autumn case but lies outside the day shown.
    addVehicle("v1", "WA12345");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the screen is built, so that it opens on the day under test.
        clock->set(c.now);
        const QDate date = c.now.toLocal().toQDateTime().date();
        const QString id = addReservation("v1", fleet::localDateTime(date, 12),
                                          fleet::localDateTime(date, 14), "Południe");
        FleetCalendarScreen* screen = open(1);
        press("scaleDay");
        CalendarTimeline* timeline = screen->timeline();
        // Once this holds, the later reads of the bar can dereference it.
        ASSERT_TRUE(waitUntil([&] { return timeline->barRect("reservation:" + id).has_value(); }));

        std::vector<test::PaintedText> heads;
        for (const test::PaintedText& t : test::paintedTexts(*timeline->header())) {
            // The header may also paint text above the label column; whatever starts left of the
            // timeline is not an hour.
            if (t.box.left() >= fleet::kCalendarLabelWidth) {
                heads.push_back(t);
            }
        }
        QStringList texts;
        for (const test::PaintedText& t : heads) {
            texts << t.text;
        }
        // Comparing the joined text checks the count, the order and the repeated or missing hour
        // at once.
        EXPECT_EQ(texts.join(' ').toStdString(), c.heads);
        // The width is shared by the hours that really pass, 23 or 25 of them, so a column is
        // wider in spring and narrower in autumn than on an ordinary day.
        const double column = timeline->timelineWidth() / double(heads.size());
        for (size_t j = 0; j < heads.size(); ++j) {
            // Heads are centred in their columns: the one at index 3 has its middle 3.5 columns to
            // the right of the labels.
            EXPECT_NEAR(heads[j].box.center().x(),
                        fleet::kCalendarLabelWidth + (double(j) + 0.5) * column, 1.0)
                << texts[qsizetype(j)].toStdString();
            // Comparing the column and not the text keeps the two autumn heads "2" apart: the
            // first has to stay muted although it reads the same.
            EXPECT_EQ(heads[j].color, int(j) == c.nowColumn ? views::theme::colors::accent
                                                            : views::theme::colors::textMuted)
                << j;
        }
        const std::optional<QRectF> bar = timeline->barRect("reservation:" + id);
        // The head "12" is at index 11 in spring and 13 in autumn, so the bar begins 11/23 or
        // 13/25 of the way across instead of half-way.
        EXPECT_NEAR(bar->left(), fleet::kCalendarLabelWidth + double(texts.indexOf("12")) * column,
                    0.5);
        // From 12:00 to 14:00 two ordinary hours pass on both days, since the clocks change during
        // the night.
        EXPECT_NEAR(bar->width(), 2 * column, 0.5);
        shot(QStringLiteral("calendar-day-%1").arg(date.toString(Qt::ISODate)));
    }
}

// Opens both kinds of side panel in turn: first for a car, then for a protocol, which the calendar
// shows but does not edit.
TEST_F(CalendarScreenTest, VehiclePanelAndHandoverPanel)
{
    addVehicle("v1", "WA12345");
    addVehicle("v2", "WB777");
    addHandover("p1", "v1", local(2026, 3, 10, 9), local(2026, 3, 12, 18));  // overdue
    // Seven terms on the days after this week: more than the panel lists, and none that is running
    // now, so the car still counts as available.
    for (int day = 16; day <= 22; ++day) {
        addReservation("v2", local(2026, 3, day, 8), local(2026, 3, day, 12),
                       "Termin " + QString::number(day));
    }
    FleetCalendarScreen* screen = open(2);
    // The status cell of the second row.
    QTest::mouseClick(screen->timeline()->viewport(), Qt::LeftButton, {},
                      QPoint(40, screen->timeline()->rowTop(1) + 33));
    ASSERT_TRUE(waitUntil([&] { return shown("calendarSidePanel") != nullptr; }));
    EXPECT_EQ(shown<views::StatusPill>("vehicleStatusPill")->text(), "Dostępny");
    // Five rows for seven coming terms: the list is cut short.
    EXPECT_EQ(navigator->findChildren<QWidget*>("panelEventRow").size(), 5);
    shot("calendar-vehicle-panel");

    // The overdue handover of the first car.
    const QRectF bar = *screen->timeline()->barRect("protocol:p1");
    QTest::mouseClick(screen->timeline()->viewport(), Qt::LeftButton, {},
                      QPoint(int(bar.center().x()), int(bar.center().y())));
    ASSERT_TRUE(waitUntil([&] { return shown("closedProtocolNote") != nullptr; }));
    EXPECT_EQ(shown<views::StatusPill>("eventStatusPill")->text(), "Po terminie");
    EXPECT_TRUE(labelText("eventRangeText")
                    .contains(QString::fromUtf8("Termin minął 12 marca 2026, 18:00")));
    // A handover's panel leads to the protocol instead of offering the reservation's edit button.
    EXPECT_FALSE(shown("editReservation"));
    press("openProtocol");
    // The recorder received the bare id "p1", without the bar's prefix, and nothing else was
    // called before it.
    EXPECT_TRUE(waitUntil([&] { return protocolScreens->calls == QStringList{"details p1"}; }));
}

// Saving the editor writes the whole reservation back, so a field the user did not touch must
// return with its stored value and not empty.
TEST_F(CalendarScreenTest, EditingKeepsTheStoredNotes)
{
    addVehicle("v1", "WA12345");
    const QString id =
        addReservation("v1", local(2026, 3, 12, 8), local(2026, 3, 13, 8), "Auto na weekend",
                       ReservationKind::reservation, QStringLiteral("Kluczyki w recepcji"));
    FleetCalendarScreen* screen = open(1);
    ASSERT_TRUE(screen->timeline()->barRect("reservation:" + id));
    const QRectF bar = *screen->timeline()->barRect("reservation:" + id);
    QTest::mouseClick(screen->timeline()->viewport(), Qt::LeftButton, {}, bar.center().toPoint());
    press("editReservation");
    ASSERT_TRUE(waitUntil([&] {
        // The field can be present before it is ready for use, so the wait asks for it to be
        // enabled before its text is read.
        auto* notes = shown<QPlainTextEdit>("reservationNotes");
        return notes && notes->isEnabled();
    }));
    EXPECT_EQ(shown<QPlainTextEdit>("reservationNotes")->toPlainText(), "Kluczyki w recepcji");
    auto* description = shown<QLineEdit>("reservationDescription");
    EXPECT_EQ(description->text(), "Auto na weekend");
    // The description is the one field changed; the notes are left as they were loaded.
    description->setText("Auto na dwa dni");
    shot("calendar-editor-edit");
    press("reservationSave");
    ASSERT_TRUE(waitUntil([&] { return stored(id).title() == "Auto na dwa dni"; }));
    EXPECT_EQ(stored(id).notes(), std::optional<QString>("Kluczyki w recepcji"));
    // A successful save closes the editor and also clears the selection made by clicking the bar.
    EXPECT_TRUE(waitUntil([&] { return !shown("reservationEditor") && !screen->selection(); }));
}

// The proposed term collides for the first car. Switching to the second clears the conflict, and
// the save is then checked in the table itself.
TEST_F(CalendarScreenTest, NewReservationRefusesAConflictAndSaves)
{
    addVehicle("v1", "WA12345");
    addVehicle("v2", "WB777", "Skoda", "Fabia");
    // Lies inside the term the editor proposes, 15 March 08:00 to 16 March 08:00, so the conflict
    // is there as soon as the editor opens.
    addReservation("v1", local(2026, 3, 15, 10), local(2026, 3, 15, 12), "Zajęte");
    open(2);
    press("newReservationButton");
    ASSERT_TRUE(waitUntil([&] { return shown("reservationEditor") != nullptr; }));
    auto* editor = shown<fleet::ReservationEditorDialog>("reservationEditor");
    // The first car, from 08:00 tomorrow to 08:00 the day after: it collides.
    EXPECT_EQ(editor->form().vehicleId, std::optional<QString>("v1"));
    EXPECT_TRUE(editor->form().start.isAtSameMomentAs(local(2026, 3, 15, 8)));
    EXPECT_TRUE(shown("conflictWarning"));
    EXPECT_FALSE(shown<QPushButton>("reservationSave")->isEnabled());
    // The count covers the whole fleet for this term: the first car is taken and the second is
    // free.
    EXPECT_EQ(labelText("freeVehiclesLine"), QString::fromUtf8("W tym terminie wolne: 1 z 2."));
    shot("calendar-editor-new");

    auto* picker = shown<QComboBox>("vehiclePicker");
    picker->setCurrentIndex(1);
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal is
    // sent by hand to act as if the entry had been picked.
    emit picker->activated(1);
    EXPECT_FALSE(shown("conflictWarning"));
    // Two entries means that the client has been loaded: c1 sits at index 1, behind an entry that
    // stands first in the list.
    ASSERT_TRUE(waitUntil([&] { return shown<QComboBox>("clientPicker")->count() == 2; }));
    auto* clients = shown<QComboBox>("clientPicker");
    clients->setCurrentIndex(1);
    emit clients->activated(1);
    press("reservationSave");
    ASSERT_TRUE(waitUntil([&] { return !shown("reservationEditor"); }));
    // The explicit this-> is required: the new variable is already in scope in its own initializer
    // and would hide the fixture's function of the same name.
    const QStringList rows = this->rows(
        "SELECT vehicle_id, title, client_id, kind FROM reservations WHERE vehicle_id = 'v2'");
    // No description was typed, so the client's name became the title. The columns of a row come
    // joined by a bar character.
    EXPECT_EQ(rows, QStringList{"v2|Anna Nowak|c1|reservation"});
}

// The editor holds still: a change of kind, and a conflict that appears and
// goes, leave its buttons where the pointer found them; the conflict's box
// wraps its long titles inside the dialog.
TEST_F(CalendarScreenTest, TheEditorKeepsItsButtonsStillAndItsConflictBoxFits)
{
    // The first car stays free, so the editor opens on it without a conflict.
    addVehicle("v1", "WA12345");
    addVehicle("v2", "WB777", "Skoda", "Fabia");
    // Both terms of the second car meet the proposed one, so the conflict box has two entries to
    // show, this one long enough to need wrapping.
    addReservation("v2", local(2026, 3, 15, 10), local(2026, 3, 15, 12),
                   "Auto zastępcze dla klienta po kolizji na parkingu przy ulicy "
                   "Marszałkowskiej, odbiór po godzinie szesnastej");
    addReservation("v2", local(2026, 3, 15, 14), std::nullopt, "Wymiana rozrządu",
                   ReservationKind::service);
    // The second size is narrower and lower, which leaves the form less room for the conflict box.
    for (const QSize size : {QSize(1280, 800), QSize(1100, 680)}) {
        SCOPED_TRACE(size.width());
        open(2);
        navigator->resize(size);
        press("newReservationButton");
        ASSERT_TRUE(waitUntil([&] { return shown("reservationEditor") != nullptr; }));
        auto* editor = shown<fleet::ReservationEditorDialog>("reservationEditor");
        ASSERT_FALSE(shown("conflictWarning"));  // opened on the free car
        test::deliverPosted();
        // Positions are taken on the screen, so a shift of the whole dialog is noticed too. A
        // widget that is not shown gives an empty rectangle, which differs from the measured one,
        // so a button that vanishes in some step fails its comparison.
        const auto place = [&](const char* name) {
            QWidget* w = shown(QString::fromLatin1(name));
            return w ? QRect(w->mapToGlobal(QPoint(0, 0)), w->size()) : QRect();
        };
        // The reference positions are taken before any step, with no conflict box present.
        const QRect save = place("reservationSave");
        const QRect cancel = place("reservationCancel");
        // Despite its name, this holds the rectangle of the whole editor, so a change in the
        // dialog's size fails as well.
        const QRect title = place("reservationEditor");
        auto* picker = shown<QComboBox>("vehiclePicker");
        // Index 0 is the free car and 1 the busy one. The signal is emitted by hand because
        // setting the index does not count as a user's choice.
        const auto chooseCar = [picker](int index) {
            picker->setCurrentIndex(index);
            emit picker->activated(index);
        };
        // One action with the state it must leave behind: conflict says whether the box is to be
        // visible afterwards, and what names the step in failure messages.
        struct Step {
            const char* what;
            std::function<void()> act;
            bool conflict;
        };
        // The order matters, because each step starts from the state left by the one before. The
        // kinds are tried first without a conflict and then with one, and the last step returns to
        // the free car to see the box go without moving anything.
        const Step steps[] = {
            {"service", [&] { press("kindService"); }, false},
            {"blocked", [&] { press("kindBlocked"); }, false},
            {"reservation", [&] { press("kindReservation"); }, false},
            {"busy car", [&] { chooseCar(1); }, true},
            {"busy car, service", [&] { press("kindService"); }, true},
            {"busy car, reservation", [&] { press("kindReservation"); }, true},
            {"free car", [&] { chooseCar(0); }, false},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.act();
            // The box's wrapped lines take their height over a few turns of the
            // event loop; a slow build needs more of them.
            waitUntil([&] {
                return (shown("conflictWarning") != nullptr) == step.conflict &&
                       test::cutTexts(editor).empty();
            });
            // The result of the wait is not used: this check and the ones below decide, and they
            // say which condition was not met.
            ASSERT_EQ(shown("conflictWarning") != nullptr, step.conflict);
            EXPECT_EQ(place("reservationSave"), save);
            EXPECT_EQ(place("reservationCancel"), cancel);
            EXPECT_EQ(place("reservationEditor"), title);
            test::expectNoTextCut(editor, step.what);
            if (QWidget* box = shown("conflictWarning")) {
                // Inside the part of the form that the dialog shows, not past its right edge.
                auto* area =
                    qobject_cast<QAbstractScrollArea*>(editor->findChild<fleet::FormScrollArea*>());
                // Without a scroll area there is no viewport to measure against, so the test stops
                // before dereferencing it.
                ASSERT_TRUE(area);
                // The box is translated into the viewport's coordinates. Its right edge alone is
                // compared, since the form may scroll vertically and the box may rightly reach
                // below the visible part.
                const QRect inView(box->mapTo(area->viewport(), QPoint(0, 0)), box->size());
                EXPECT_LE(inView.right(), area->viewport()->rect().right());
                EXPECT_EQ(shown<QPushButton>("reservationSave")->isEnabled(), false);
                // One picture for each window size is enough. The text is wrapped in a std::string
                // so that the contents are compared and not two pointers.
                if (std::string(step.what) == "busy car") {
                    shot(QStringLiteral("calendar-editor-conflict-%1").arg(size.width()));
                }
            }
        }
        shot(QStringLiteral("calendar-editor-free-%1").arg(size.width()));
        press("reservationCancel");
        ASSERT_TRUE(waitUntil([&] { return !shown("reservationEditor"); }));
        // Drops the hosted screen, so that the next size starts with a new one and not with the
        // state left by these steps.
        navigator.reset();
    }
}

TEST_F(CalendarScreenTest, EmptyFleetAndFilters)
{
    // Hosted directly, because open waits for a visible timeline and an empty fleet shows a notice
    // in its place.
    auto* screen = host(new FleetCalendarScreen(*services));
    ASSERT_TRUE(waitUntil([&] { return shown("calendarNoVehicles") != nullptr; }));
    press("newReservationButton");
    EXPECT_EQ(
        snackbar(),
        QString::fromUtf8("Najpierw dodaj pojazd — rezerwacja musi dotyczyć konkretnego auta."));
    // A reservation needs a car, so the button answers with the message alone and opens no editor.
    EXPECT_FALSE(shown("reservationEditor"));

    addVehicle("v1", "WA12345");
    // The screen picks up the new car by itself; it is not reopened.
    ASSERT_TRUE(waitUntil([&] { return screen->timeline()->rowCount() == 1; }));
    press("filterButton");
    ASSERT_TRUE(waitUntil([&] { return shown("calendarFilterPanel") != nullptr; }));
    // The one car is not in service, so this filter leaves no rows and brings up the notice about
    // no match.
    shown<QCheckBox>("filterStatus3")->click();  // Serwis
    press("applyFilters");
    ASSERT_TRUE(waitUntil([&] { return shown("calendarNoMatch") != nullptr; }));
    // The number counts the active filters; after clearing, the label goes back to plain text
    // without "(0)".
    EXPECT_EQ(shown<QPushButton>("filterButton")->text(), "Filtry (1)");
    press("clearFiltersButton");
    EXPECT_TRUE(waitUntil([&] { return screen->timeline()->isVisible(); }));
    EXPECT_EQ(shown<QPushButton>("filterButton")->text(), "Filtry");
}

// Two drags that must not lead to a question: one too short to change the day, and one given up
// with Escape.
TEST_F(CalendarScreenTest, DropsThatChangeNothingAskForNothing)
{
    addVehicle("v1", "WA12345");
    const QString id =
        addReservation("v1", local(2026, 3, 11, 9), local(2026, 3, 13, 9), "Tydzień");
    FleetCalendarScreen* screen = open(1);
    // The first drag covers a fifth of a day's column, 4.8 hours. The helper confirms that a drag
    // did begin, so the missing dialog comes from the rounding to days and not from a press that
    // was never taken as a drag.
    CalendarTimeline* timeline = screen->timeline();
    // In the week view a bar moves by whole days: a few hours' worth is no move.
    drag(timeline, id, timeline->timelineWidth() / 7 / 5);
    QTest::qWait(50);  // a dialog the release would open is up by now
    EXPECT_FALSE(shown("rescheduleDialog"));

    // Escape abandons a drag; the release then asks for nothing either.
    const QRectF bar = *timeline->barRect("reservation:" + id);
    const QPoint start = bar.center().toPoint();
    QTest::mousePress(timeline->viewport(), Qt::LeftButton, {}, start);
    // A full day's column, far enough that a release here would ask about a new term; it is Escape
    // that prevents it.
    QTest::mouseMove(timeline->viewport(), start + QPoint(int(timeline->timelineWidth() / 7), 0));
    ASSERT_TRUE(timeline->isDragging());
    QTest::keyClick(timeline, Qt::Key_Escape);
    EXPECT_FALSE(timeline->isDragging());
    // The button is still down after Escape, so the release has to be sent, and the timeline must
    // not take it for the end of a drag.
    QTest::mouseRelease(timeline->viewport(), Qt::LeftButton, {},
                        start + QPoint(int(timeline->timelineWidth() / 7), 0));
    QTest::qWait(50);  // as above: no dialog follows
    EXPECT_FALSE(shown("rescheduleDialog"));
    EXPECT_FALSE(screen->selection());  // the release after Escape is not a tap either
    EXPECT_TRUE(stored(id).startAt().isAtSameMomentAs(local(2026, 3, 11, 9)));
}

// There are two ways to a prefilled editor, and each proposes its own start: the clicked hour on
// the grid, or 08:00 on the next day from the vehicle's panel.
TEST_F(CalendarScreenTest, FreeSpaceAndThePanelProposeANewReservation)
{
    addVehicle("v1", "WA12345");
    addVehicle("v2", "WB777");
    FleetCalendarScreen* screen = open(2);
    press("scaleDay");
    CalendarTimeline* timeline = screen->timeline();
    // 15:40 on the second car's row proposes 15:00 for that car.
    const double x = fleet::kCalendarLabelWidth + timeline->timelineWidth() * (15 + 40 / 60.0) / 24;
    QTest::mouseClick(timeline->viewport(), Qt::LeftButton, {},
                      QPoint(int(x), timeline->rowTop(1) + 50));
    ASSERT_TRUE(waitUntil([&] { return shown("reservationEditor") != nullptr; }));
    auto* editor = shown<fleet::ReservationEditorDialog>("reservationEditor");
    EXPECT_EQ(editor->form().vehicleId, std::optional<QString>("v2"));
    EXPECT_TRUE(editor->form().start.isAtSameMomentAs(local(2026, 3, 14, 15)));
    // The proposed end is a day after the start.
    EXPECT_TRUE(editor->form().end->isAtSameMomentAs(local(2026, 3, 15, 15)));
    press("reservationCancel");
    ASSERT_TRUE(waitUntil([&] { return !shown("reservationEditor"); }));
    // Opening and leaving the editor must not write anything, so the table itself is checked.
    EXPECT_TRUE(rows("SELECT id FROM reservations").isEmpty());

    // "Zarezerwuj to auto" in the vehicle's panel: 08:00 of the next day.
    QTest::mouseClick(timeline->viewport(), Qt::LeftButton, {}, QPoint(40, 33));
    press("reserveVehicle");
    ASSERT_TRUE(waitUntil([&] { return shown("reservationEditor") != nullptr; }));
    // Looked up again, since this is a newly opened editor and the earlier pointer belongs to the
    // one that was closed.
    editor = shown<fleet::ReservationEditorDialog>("reservationEditor");
    EXPECT_EQ(editor->form().vehicleId, std::optional<QString>("v1"));
    EXPECT_TRUE(editor->form().start.isAtSameMomentAs(local(2026, 3, 15, 8)));
}

// The timeline paints its dots and bars itself, so a screen reader knows them just through the
// accessible children checked here.
TEST_F(CalendarScreenTest, AScreenReaderReadsEveryStatusDotAndBar)
{
    addVehicle("v1", "WA12345");
    addVehicle("v2", "WB54321", "Skoda", "Fabia");
    const QString weekend =
        addReservation("v1", local(2026, 3, 14, 12), local(2026, 3, 14, 14), "Auto na weekend");
    addReservation("v1", local(2026, 3, 12, 9), local(2026, 3, 13, 9), "Przegląd",
                   ReservationKind::service);
    // Due back yesterday and still out.
    addHandover("p1", "v2", local(2026, 3, 10, 8), local(2026, 3, 13, 16, 30));
    FleetCalendarScreen* screen = open(2);
    CalendarTimeline* timeline = screen->timeline();

    // Qt keeps the ownership of this interface; the test must not delete it.
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(timeline);
    ASSERT_TRUE(root);
    // Lists the children afresh on each call, so it can be used again after a drag or a change of
    // range. On the way it checks that index, child and parent agree, which a reader relies on to
    // move between them.
    const auto children = [&] {
        QStringList names;
        for (int i = 0; i < root->childCount(); ++i) {
            QAccessibleInterface* child = root->child(i);
            EXPECT_EQ(root->indexOfChild(child), i);
            EXPECT_EQ(child->parent(), root);
            names << QString(child->role() == QAccessible::Button ? "button " : "text ") +
                         child->text(QAccessible::Name);
        }
        return names;
    };
    // Row by row, the dot first, then the bars from the left.
    const QStringList expected{
        QString::fromUtf8("text Status pojazdu: Dostępny"),
        QString::fromUtf8("button Serwis, Przegląd, 12.03 09:00 → 13.03 09:00"),
        QString::fromUtf8("button Rezerwacja, Auto na weekend, 12:00 — 14:00"),
        QString::fromUtf8("text Status pojazdu: U klienta — po terminie"),
        QString::fromUtf8("button Po terminie, Anna Nowak, termin minął 13.03 16:30"),
    };
    EXPECT_EQ(children(), expected);

    // Each bar lies where it is painted and is pressed like a click.
    QAccessibleInterface* bar = root->child(2);
    // Child 2 is the weekend reservation, third in the list above. Keep the index in step with
    // that list.
    const QRectF painted = *timeline->barRect("reservation:" + weekend);
    // Accessible rectangles are in screen coordinates, while the bar's own is relative to the
    // viewport, hence the mapping.
    EXPECT_TRUE(
        bar->rect().contains(timeline->viewport()->mapToGlobal(painted.center().toPoint())));
    EXPECT_LE(std::abs(bar->rect().width() - painted.width()), 2);
    // The way back has to work too: asking for the child at the bar's centre must give this very
    // bar.
    EXPECT_EQ(root->childAt(bar->rect().center().x(), bar->rect().center().y()), bar);
    ASSERT_TRUE(bar->actionInterface());
    bar->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(screen->selection());
    EXPECT_EQ(screen->selection()->eventId(), "reservation:" + weekend);

    // While dragged, the bar reads out the moved times.
    press("scaleDay");
    const double hour = timeline->timelineWidth() / 24;
    const QPoint start = timeline->barRect("reservation:" + weekend)->center().toPoint();
    QTest::mousePress(timeline->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(timeline->viewport(), start + QPoint(int(hour), 0));
    ASSERT_TRUE(timeline->isDragging());
    EXPECT_TRUE(
        children().contains(QString::fromUtf8("button Rezerwacja, Auto na weekend, 13:00 — 15:00")))
        << children().join(" | ").toStdString();
    // Escape drops the move before the release, so no confirmation opens and the old times are
    // read out again.
    QTest::keyClick(timeline, Qt::Key_Escape);
    QTest::mouseRelease(timeline->viewport(), Qt::LeftButton, {}, start + QPoint(int(hour), 0));
    EXPECT_TRUE(children().contains(
        QString::fromUtf8("button Rezerwacja, Auto na weekend, 12:00 — 14:00")));

    // A bar that leaves the view leaves the children.
    QTest::keyClick(timeline, Qt::Key_PageDown);
    // The weekend reservation is gone from the new range, but the handover remains although it was
    // due on 13 March: while the car is out, its bar runs on.
    EXPECT_EQ(children(), (QStringList{QString::fromUtf8("text Status pojazdu: Dostępny"),
                                       QString::fromUtf8("text Status pojazdu: U klienta — po "
                                                         "terminie"),
                                       QString::fromUtf8("button Po terminie, Anna Nowak, termin "
                                                         "minął 13.03 16:30")}));
}

// The keys move a focus of their own among the bars inside one widget. It is followed through
// arrows, Tab, a mouse click, and leaving the timeline and coming back.
TEST_F(CalendarScreenTest, TheKeysWalkTheBarsAndEnterOpensThePanel)
{
    addVehicle("v1", "WA12345");
    addVehicle("v2", "WB54321");
    addVehicle("v3", "WC11111");
    const QString early =
        addReservation("v1", local(2026, 3, 10, 9), local(2026, 3, 10, 17), "Wcześniej");
    const QString late =
        addReservation("v1", local(2026, 3, 14, 12), local(2026, 3, 14, 14), "Później");
    // The second row has no bar; Down goes past it.
    const QString third =
        addReservation("v3", local(2026, 3, 14, 8), local(2026, 3, 15, 8), "Trzecia");
    FleetCalendarScreen* screen = open(3);
    CalendarTimeline* timeline = screen->timeline();
    ASSERT_EQ(QApplication::focusWidget(), timeline);
    // The timeline has the keyboard focus from the start, but no bar is marked until a key asks
    // for one.
    EXPECT_FALSE(timeline->focusedBarId());
    const auto focused = [&] {
        return timeline->focusedBarId().value_or("none");
    };

    // Each entry starts from the bar reached by the one before, so the order cannot be changed
    // freely. Up from the third car goes to the later bar and not the earlier one, because both
    // lie around 14 March.
    const struct {
        Qt::Key key;
        QString bar;
    } steps[] = {
        {Qt::Key_Down, "reservation:" + early},  // the first bar
        {Qt::Key_Right, "reservation:" + late},
        {Qt::Key_Right, "reservation:" + late},  // the row's last bar stays
        {Qt::Key_Down, "reservation:" + third},  // the nearest bar below
        {Qt::Key_Down, "reservation:" + third},
        {Qt::Key_Up, "reservation:" + late},
        {Qt::Key_Left, "reservation:" + early},
        {Qt::Key_Tab, "reservation:" + late},  // Tab walks in reading order too
        {Qt::Key_Tab, "reservation:" + third},
        {Qt::Key_Backtab, "reservation:" + late},
    };
    for (const auto& step : steps) {
        // Sent to whatever has the focus and not to the timeline, so a Tab that slipped out of the
        // grid would show at once.
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(QApplication::focusWidget(), timeline);
        EXPECT_EQ(focused(), step.bar) << QKeySequence(step.key).toString().toStdString();
    }
    // Only the keys' focus is ringed, in the accent colour just outside the bar.
    const QRectF bar = *timeline->barRect("reservation:" + late);
    // Two pixels left of the bar at half its height, a spot that the ring covers and the bar
    // itself does not.
    const QPoint ring(int(bar.left()) - 2, int(bar.center().y()));
    const auto ringShown = [&] {
        // The viewport is rendered and one pixel compared with the accent colour. The differences
        // of the three channels are added up: 10 in each gives 30 and passes, 15 in each gives 45
        // and does not, which leaves room for smoothed edges.
        const QColor seen = timeline->viewport()->grab().toImage().pixelColor(ring);
        const QColor accent = views::theme::colors::accent;
        return std::abs(seen.red() - accent.red()) + std::abs(seen.green() - accent.green()) +
                   std::abs(seen.blue() - accent.blue()) <
               40;
    };
    EXPECT_TRUE(ringShown());
    shot("calendar-bar-focus");

    QTest::keyClick(timeline, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown("calendarSidePanel") != nullptr; }));
    EXPECT_EQ(screen->selection()->eventId(), "reservation:" + late);
    // The panel opened by a key leaves the focus on the bar, so Escape closes it again.
    EXPECT_EQ(QApplication::focusWidget(), timeline);
    QTest::keyClick(timeline, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !shown("calendarSidePanel"); }));

    // The same bar is now chosen with the mouse, which must not leave a ring behind.
    QTest::mouseClick(timeline->viewport(), Qt::LeftButton, {}, bar.center().toPoint());
    QTest::keyClick(timeline, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !shown("calendarSidePanel"); }));
    EXPECT_FALSE(ringShown());
    // The keys go on from the clicked bar, and bring the ring back.
    QTest::mouseMove(timeline->viewport(), QPoint(10, timeline->viewport()->height() - 10));
    test::deliverPosted();
    // Left and then Right leads from the clicked bar to the earlier one and back. Had the click
    // not moved the keys' position, the pair would have no set place to start from.
    QTest::keyClick(timeline, Qt::Key_Left);
    QTest::keyClick(timeline, Qt::Key_Right);
    EXPECT_EQ(focused(), "reservation:" + late);
    EXPECT_EQ(QApplication::focusWidget(), timeline)
        << test::focusName(QApplication::focusWidget()).toStdString() << " tip "
        << QToolTip::isVisible();
    EXPECT_TRUE(ringShown());

    // Tab from the last bar leaves the timeline.
    QTest::keyClick(timeline, Qt::Key_Down);
    EXPECT_EQ(focused(), "reservation:" + third);
    // The third car's bar is the last in reading order, so Tab has no further bar to go to and
    // passes the focus on.
    QTest::keyClick(timeline, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), timeline);
    // Leaving the timeline also clears the marked bar.
    EXPECT_FALSE(timeline->focusedBarId());
    // Coming back by Shift+Tab lands on the last bar.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), timeline);
    EXPECT_EQ(focused(), "reservation:" + third);
}

// Checks the delay from both sides, so a tooltip that comes at once fails as well as one that
// stays away.
TEST_F(CalendarScreenTest, ABarTooltipComesAfterAShortRest)
{
    addVehicle("v1", "WA12345");
    const QString id =
        addReservation("v1", local(2026, 3, 14, 12), local(2026, 3, 14, 14), "Auto na weekend");
    FleetCalendarScreen* screen = open(1);
    CalendarTimeline* timeline = screen->timeline();
    const QPoint over = timeline->barRect("reservation:" + id)->center().toPoint();
    QTest::mouseMove(timeline->viewport(), over);
    QTest::qWait(200);  // the tooltip waits for the pointer to rest
    EXPECT_FALSE(QToolTip::isVisible());
    // Together with the 200 milliseconds before it, this allows the tooltip until roughly 600
    // milliseconds after the pointer came to rest.
    EXPECT_TRUE(waitUntil([] { return QToolTip::isVisible(); }, 400));
    EXPECT_EQ(QToolTip::text(),
              QString::fromUtf8("<b>Rezerwacja</b><br>Auto na weekend<br>12:00 — 14:00"));
    // Free space takes it away.
    QTest::mouseMove(timeline->viewport(),
                     QPoint(int(timeline->viewport()->width() - 5), over.y()));
    EXPECT_TRUE(waitUntil([] { return !QToolTip::isVisible(); }));
}

namespace {

// Names the control that has the focus, for comparisons and for failure messages.
QString focusedName()
{
    return test::focusName(QApplication::focusWidget());
}

// Tab (or Shift+Tab) until the control named `name` inside `within` (any
// parent, when none) has the focus.
bool tabTo(const QString& name, const QString& within = {}, bool back = false)
{
    // The name is checked first, then the widget and its parents are searched for the one called
    // within. This tells apart controls that share a name, such as a "dateButton" inside
    // "startField".
    const auto there = [&] {
        QWidget* w = QApplication::focusWidget();
        if (!w || focusedName() != name) {
            return false;
        }
        for (QWidget* p = w; p && !within.isEmpty(); p = p->parentWidget()) {
            if (p->objectName() == within) {
                return true;
            }
        }
        return within.isEmpty();
    };
    // The limit of 40 steps ends the search when the control cannot be reached, as Tab goes round
    // in a circle. The focus is checked before each key, so nothing is sent when it is already in
    // the right place.
    for (int i = 0; i < 40 && !there(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab);
    }
    // Asked once more, because the loop can end on its limit without looking at where the last key
    // led.
    return there();
}

}  // namespace

// No mouse is used from here to the end: each step goes to the widget that has the focus, so a
// focus lost between two dialogs breaks the chain.
TEST_F(CalendarScreenTest, TheKeyboardAloneCreatesAndReschedulesAReservation)
{
    addVehicle("v1", "WA12345");
    FleetCalendarScreen* screen = open(1);
    ASSERT_EQ(QApplication::focusWidget(), screen->timeline());

    // A new one from the header's button, back up the Tab order.
    ASSERT_TRUE(tabTo("newReservationButton", {}, true)) << focusedName().toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return shown("reservationEditor") != nullptr; }));
    ASSERT_TRUE(tabTo("reservationDescription")) << focusedName().toStdString();
    QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8("Klient z rana"));
    // Enter in the description goes on to the notes and saves nothing yet.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(focusedName(), "reservationNotes");
    EXPECT_TRUE(shown("reservationEditor"));
    ASSERT_TRUE(tabTo("reservationSave"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !shown("reservationEditor"); }));
    // The editor closing does not prove that the row is there, so the table is awaited separately.
    // The comparison also makes sure there is exactly one row before its id is taken.
    ASSERT_TRUE(waitUntil(
        [&] { return rows("SELECT title FROM reservations") == QStringList{"Klient z rana"}; }));
    const QString id = rows("SELECT id FROM reservations").front();
    EXPECT_TRUE(stored(id).startAt().isAtSameMomentAs(local(2026, 3, 15, 8)));
    // The focus is back on the button that opened the editor.
    EXPECT_EQ(focusedName(), "newReservationButton");

    // Rescheduled two days on: its bar, its panel, the editor, the date picker.
    ASSERT_TRUE(waitUntil([&] { return screen->timeline()->barRect("reservation:" + id); }));
    ASSERT_TRUE(tabTo("calendarTimeline"));
    // Coming in by Tab marks the first bar right away, so Return can open it without an arrow key.
    EXPECT_EQ(screen->timeline()->focusedBarId(), "reservation:" + id);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown("calendarSidePanel") != nullptr; }));
    ASSERT_TRUE(tabTo("editReservation")) << focusedName().toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return shown("reservationEditor") != nullptr; }));
    // The name alone would not do: the search goes on until the button found is the one within the
    // start's field.
    ASSERT_TRUE(tabTo("dateButton", "startField")) << focusedName().toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return shown("datePicker") != nullptr; }));
    // Two steps to the right in the picker turn 15 March into 17 March.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    ASSERT_TRUE(waitUntil([&] { return !shown("datePicker"); }));
    ASSERT_TRUE(tabTo("reservationSave"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !shown("reservationEditor"); }));
    ASSERT_TRUE(
        waitUntil([&] { return stored(id).startAt().isAtSameMomentAs(local(2026, 3, 17, 8)); }));
    // The end was not edited, yet it went from 16 to 18 March: changing the start in the editor
    // keeps the length of one day.
    EXPECT_TRUE(stored(id).endAt()->isAtSameMomentAs(local(2026, 3, 18, 8)));
    EXPECT_EQ(stored(id).title(), "Klient z rana");
}

// Looks at where the focus goes as confirmations open and close, for both outcomes of the
// cancellation.
TEST_F(CalendarScreenTest, ConfirmationsTakeEnterAndLeaveTheFocusOutOfTheSearch)
{
    addVehicle("v1", "WA12345");
    const QString id =
        addReservation("v1", local(2026, 3, 14, 12), local(2026, 3, 14, 14), "Auto na weekend");
    FleetCalendarScreen* screen = open(1);
    press("scaleDay");
    CalendarTimeline* timeline = screen->timeline();

    // A drop asks; Enter confirms the new term.
    drag(timeline, id, timeline->timelineWidth() / 24);
    ASSERT_TRUE(waitUntil([&] { return shown("rescheduleDialog") != nullptr; }));
    // The dialog puts the focus on its accepting button, which is why a plain Return is enough.
    EXPECT_EQ(focusedName(), "rescheduleConfirm");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(
        waitUntil([&] { return stored(id).startAt().isAtSameMomentAs(local(2026, 3, 14, 13)); }));

    // The cancel confirmation by keys: Escape gives the focus back to "Odwołaj".
    timeline->setFocus(Qt::TabFocusReason);
    // Focus given with the Tab reason marks a bar, as a real Tab would, and the Return that
    // follows needs one.
    ASSERT_EQ(timeline->focusedBarId(), "reservation:" + id);
    QTest::keyClick(timeline, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown("calendarSidePanel") != nullptr; }));
    ASSERT_TRUE(tabTo("cancelReservation"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return shown("cancelReservationDialog") != nullptr; }));
    EXPECT_EQ(focusedName(), "confirmCancel");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("cancelReservationDialog"); }));
    EXPECT_EQ(focusedName(), "cancelReservation");
    // Escape in the confirmation means no, so the reservation must still be planned.
    EXPECT_EQ(stored(id).status(), store::ReservationStatus::planned);

    // Enter cancels; the panel goes and the focus with it lands on the grid,
    // so that "t" is still the calendar's key and not text in the search.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return shown("cancelReservationDialog") != nullptr; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(
        waitUntil([&] { return stored(id).status() == store::ReservationStatus::cancelled; }));
    ASSERT_TRUE(waitUntil([&] { return !shown("calendarSidePanel"); }));
    EXPECT_EQ(QApplication::focusWidget(), timeline);
    // Waiting for the bar to go matters for the next key: with a bar marked, Right would walk the
    // bars, and without any it steps the range.
    ASSERT_TRUE(waitUntil([&] { return !timeline->barRect("reservation:" + id); }));
    QTest::keyClick(timeline, Qt::Key_Right);
    // Taken one step away from today, so that "t" has a visible effect to check.
    const QString stepped = labelText("rangeTitle");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T);
    EXPECT_NE(labelText("rangeTitle"), stepped);
    EXPECT_TRUE(screen->filter().query.isEmpty());
}

// Walks the Tab order once round with the panel open, as its buttons have to come after the grid.
TEST_F(CalendarScreenTest, TabFollowsTheReadingOrder)
{
    addVehicle("v1", "WA12345");
    const QString id =
        addReservation("v1", local(2026, 3, 14, 12), local(2026, 3, 14, 14), "Auto na weekend");
    FleetCalendarScreen* screen = open(1);
    // Down marks the bar and Return opens its panel, without the mouse changing the focus on the
    // way.
    QTest::keyClick(screen->timeline(), Qt::Key_Down);
    QTest::keyClick(screen->timeline(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown("calendarSidePanel") != nullptr; }));
    // From the top: the header, the toolbar ("Dzisiaj" is off this week),
    // the grid and then the panel beside it.
    shown<views::SearchField>("calendarSearch")->lineEdit()->setFocus(Qt::OtherFocusReason);
    // The walk starts in the search field and goes once round, so "searchEdit" comes last. The
    // scroll area has no name of its own and appears as its parent's name followed by its class.
    const QStringList order = test::walkTabOrder(screen, screen);
    // The scale switch is one stop (its arrows choose), the panel's body scrolls by keys.
    EXPECT_EQ(order, (QStringList{"newReservationButton", "previousButton", "nextButton",
                                  "scaleDay", "filterButton", "calendarTimeline", "closePanel",
                                  "calendarSidePanel>QScrollArea", "editReservation",
                                  "cancelReservation", "searchEdit"}))
        << order.join(", ").toStdString();
    Q_UNUSED(id);
}
