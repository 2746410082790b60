/*
 * Checks that the calendar's header and toolbar show their labels whole and keep their places. One
 * test puts the scale switch alone in a small window of its own and chooses each scale in turn.
 * The other opens the full calendar at two sizes, records where three controls stand, then types
 * into the search, clears it and compares. The fixture's constructor comes first: it installs the
 * entrances and stores a vehicle before a screen is built.
 */
#include "fleet/ui/CalendarChrome.h"
#include "fleet/ui/CalendarTimeline.h"
#include "fleet/ui/FleetCalendarScreen.h"
#include "fleet/ui/FleetScreens.h"
#include "store/records/Companions.h"
#include "store/sql/RowWriter.h"
#include "support/FakeEntrances.h"
#include "support/PageFixture.h"
#include "support/TextFit.h"
#include "views/widgets/SearchField.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace welmora;
using test::await;
using test::waitUntil;

namespace {

class CalendarToolbarFitTest : public test::PageFixture {
protected:
    CalendarToolbarFitTest()
    {
        services->setEntrances(std::make_unique<test::RecordingProtocolEntrances>(),
                               std::make_unique<fleet::FleetScreens>(*services));
        await(store::insertRow(
            *db, store::VehiclesCompanion::insert("v1", clock->now(), clock->now(), "WX 1234A")));
    }

    // The resize comes after hosting, and posted events are delivered last, so that callers
    // measure the layout at the requested size. The wait uses EXPECT because ASSERT cannot be used
    // in a function that returns a value; after a timeout the screen is still returned.
    fleet::FleetCalendarScreen* open(QSize size)
    {
        auto* screen = host(new fleet::FleetCalendarScreen(*services));
        navigator->resize(size);
        EXPECT_TRUE(waitUntil([&] { return screen->timeline()->isVisible(); }));
        test::deliverPosted();
        return screen;
    }

    QAbstractButton* button(const char* name) const
    {
        return find<QAbstractButton>(QString::fromLatin1(name));
    }

    // Where a widget stands in the window.
    QRect placeOf(const QWidget* w) const
    {
        // Mapped to the navigator, since geometry() is relative to the parent and would miss a
        // move of the parent itself.
        return QRect(w->mapTo(navigator.get(), QPoint(0, 0)), w->size());
    }
};

// The chosen segment draws its label heavier than the others; squeezed to its
// minimum, the switch must still show every label whole, whichever is chosen.
TEST_F(CalendarToolbarFitTest, EverySegmentOfTheScaleSwitchShowsItsLabelWholeWhenChosen)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* scales = new fleet::ScaleSwitch;
    row->addWidget(scales);
    row->addStretch(1);
    // The 20 px also have to hold the layout's margins, and the stretch takes what is spare, so
    // the switch gets little more than its minimum.
    window.resize(scales->minimumSizeHint().width() + 20, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const fleet::CalendarScale scale :
         {fleet::CalendarScale::day, fleet::CalendarScale::week, fleet::CalendarScale::month}) {
        scales->setScale(scale);
        QCoreApplication::processEvents();
        test::expectNoTextCut(scales, "scale " + std::to_string(int(scale)));
    }
}

// Typing a search and clearing it moves nothing in the header or the toolbar.
TEST_F(CalendarToolbarFitTest, TheToolbarFitsAndHoldsStillWhileTheSearchIsUsed)
{
    for (const QSize size : {QSize(1100, 680), QSize(1920, 1080)}) {
        SCOPED_TRACE(std::to_string(size.width()));
        open(size);
        auto* search = find<views::SearchField>(QStringLiteral("calendarSearch"));
        ASSERT_TRUE(search);
        test::expectNoTextCut(find<QWidget>(QStringLiteral("calendarPage")), "calendar");
        shot(QStringLiteral("calendar-%1").arg(size.width()));

        // Taken before the first key, as the baseline for both comparisons below.
        const QRect scales = placeOf(find<QWidget>(QStringLiteral("scaleSwitch")));
        const QRect add = placeOf(button("newReservationButton"));
        const QRect field = placeOf(search);
        QTest::keyClicks(search->lineEdit(), QStringLiteral("WX"));
        // The clear button comes with the text, so its arrival is the moment when the field could
        // push its neighbours aside.
        ASSERT_TRUE(waitUntil([&] { return search->clearButton()->isVisible(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(placeOf(find<QWidget>(QStringLiteral("scaleSwitch"))), scales);
        EXPECT_EQ(placeOf(button("newReservationButton")), add);
        EXPECT_EQ(placeOf(search), field);
        QTest::mouseClick(search->clearButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(placeOf(search), field);
        EXPECT_EQ(placeOf(find<QWidget>(QStringLiteral("scaleSwitch"))), scales);
        // Drops this size's window before the next open(); the search pointer is not valid past
        // this line.
        navigator.reset();
    }
}

}  // namespace
