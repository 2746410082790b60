#include "fleet/core/CalendarRules.h"
#include "fleet/ui/BarTransitions.h"
#include "fleet/ui/CalendarTimeline.h"
#include "store/records/Companions.h"
#include "support/Await.h"
#include "support/RecordFactory.h"
#include "views/theme/Theme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace welmora;
using fleet::CalendarRow;
using fleet::CalendarTimeline;
using fleet::FleetEvent;
using fleet::FleetEventKind;
using fleet::FleetEventOrigin;
using store::DateTime;

// The timeline copies its rows from images kept between frames. Whatever
// changed since an image was made must show: each frame below is compared
// with the one a new timeline paints at once from the same state.

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 400;  // six rows and a bit

DateTime local(int d, int h = 0)
{
    return fleet::localDateTime(QDate(2026, 3, d), h);
}

FleetEvent event(int vehicle, int n, FleetEventKind kind, DateTime start,
                 std::optional<DateTime> end)
{
    FleetEvent e;
    e.id = QStringLiteral("e%1-%2").arg(vehicle).arg(n);
    e.vehicleId = QStringLiteral("v%1").arg(vehicle);
    e.kind = kind;
    e.origin =
        kind == FleetEventKind::issue ? FleetEventOrigin::protocol : FleetEventOrigin::reservation;
    e.start = start;
    e.end = end;
    e.title = QStringLiteral("Klient %1").arg(vehicle * 10 + n);
    return e;
}

std::vector<CalendarRow> fleetRows()
{
    std::vector<CalendarRow> rows;
    for (int v = 0; v < 40; ++v) {
        const auto vehicle = store::VehiclesCompanion::insert(
            QStringLiteral("v%1").arg(v), local(1), local(1), QStringLiteral("WA%1").arg(100 + v));
        CalendarRow row{test::recordOf<store::Vehicle>(vehicle), {}};
        const int shift = v % 4;
        row.events.push_back(
            event(v, 0, FleetEventKind::issue, local(16 + shift, 9), local(18 + shift, 17)));
        row.events.push_back(event(v, 1, FleetEventKind::blocked, local(17, 8), local(19, 8)));
        if (v % 5 == 0) {
            row.events.push_back(
                event(v, 2, FleetEventKind::reservation, local(20, 10), std::nullopt));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

struct State {
    DateTime now = local(18, 10);
    std::optional<QString> vehicle;
    std::optional<QString> event;
};

std::unique_ptr<CalendarTimeline> timeline(const State& state)
{
    auto made = std::make_unique<CalendarTimeline>();
    made->resize(kWidth, kHeight + fleet::kCalendarHeaderHeight);
    made->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(made.get()));
    made->setContent(fleetRows(),
                     fleet::computeCalendarRange(local(18), state.now, fleet::CalendarScale::week),
                     state.now, state.vehicle, state.event);
    // The scroll bar that the rows call for narrows the viewport, and the bars
    // are laid out again for that width.
    QCoreApplication::processEvents();
    return made;
}

QImage frame(const CalendarTimeline& timeline, int scrollTop)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    timeline.paintRows(painter, image.rect(), scrollTop);
    return image;
}

// How many pixels of two frames of one size differ (the whole height of `a`
// when the sizes differ).
int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) {
        return a.width() * a.height();
    }
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            count += ra[x] != rb[x] ? 1 : 0;
        }
    }
    return count;
}

class CalendarTimelinePaint : public ::testing::Test {
protected:
    static void SetUpTestSuite() { views::buildAppTheme(*qApp); }
};

}  // namespace

TEST_F(CalendarTimelinePaint, KeptRowsShowScrollContentAndHover)
{
    State state;
    auto shown = timeline(state);
    for (const int scrollTop : {0, 30, 400, 1500, 2200, 31}) {
        EXPECT_EQ(differingPixels(frame(*shown, scrollTop), frame(*timeline(state), scrollTop)), 0)
            << scrollTop;
    }

    // A selection and the next minute come as new content.
    state.vehicle = QStringLiteral("v1");
    state.event = QStringLiteral("e0-0");
    state.now = local(18, 10).addSecs(60);
    shown->setContent(fleetRows(),
                      fleet::computeCalendarRange(local(18), state.now, fleet::CalendarScale::week),
                      state.now, state.vehicle, state.event);
    QCoreApplication::processEvents();
    // The selected bar fades to its new look and then shows as a fresh paint would.
    EXPECT_TRUE(test::waitUntil([&] { return shown->barLook("e0-0").shadow == 1.0; }));
    const QImage selected = frame(*shown, 30);
    EXPECT_EQ(differingPixels(selected, frame(*timeline(state), 30)), 0);

    // The hover tints its row, and the tint goes when the pointer leaves it.
    const int hoverY = 2 * fleet::kCalendarRowHeight + 10;
    QTest::mouseMove(shown->viewport(), QPoint(kWidth - 40, hoverY));
    ASSERT_EQ(shown->hoveredRow(), 2);
    const QImage hovered = frame(*shown, 0);
    EXPECT_GT(differingPixels(hovered.copy(0, hoverY, kWidth, 1),
                              frame(*timeline(state), 0).copy(0, hoverY, kWidth, 1)),
              kWidth / 2);
    QTest::mouseMove(shown->viewport(), QPoint(kWidth - 40, 4 * fleet::kCalendarRowHeight + 10));
    ASSERT_EQ(shown->hoveredRow(), 4);
    const QImage moved = frame(*shown, 0);
    EXPECT_EQ(differingPixels(
                  moved.copy(0, 0, kWidth, 3 * fleet::kCalendarRowHeight),
                  frame(*timeline(state), 0).copy(0, 0, kWidth, 3 * fleet::kCalendarRowHeight)),
              0);
}

TEST(BarTransitions, ChangedLooksFadeOverTheirTimeAndNewBarsShowAtOnce)
{
    using fleet::BarLook;
    using fleet::BarTransitions;
    const BarLook plain{QColor(10, 20, 30), QColor(100, 100, 100, 102), 1.0, 0.0};
    const BarLook selected{QColor(10, 20, 30), QColor(200, 220, 240), 1.6, 1.0};
    const BarLook overdue{QColor(90, 20, 30), QColor(100, 100, 100, 102), 1.0, 0.0};

    BarTransitions fades;
    fades.setTargets({{"a", plain}, {"b", plain}}, 1000);
    EXPECT_EQ(fades.lookAt("a", 1000), plain);  // first seen: no fade
    EXPECT_FALSE(fades.anyMoving(1000));

    fades.setTargets({{"a", selected}, {"b", overdue}, {"c", plain}}, 2000);
    EXPECT_TRUE(fades.anyMoving(2000));
    EXPECT_FALSE(fades.isMoving("c", 2000));
    const struct {
        qint64 ms;
        bool moving;
    } moments[] = {{2000, true}, {2035, true},  {2070, true},
                   {2139, true}, {2140, false}, {2500, false}};
    qreal lastShadow = -1;
    for (const auto& m : moments) {
        const BarLook a = fades.lookAt("a", m.ms);
        EXPECT_EQ(fades.isMoving("a", m.ms), m.moving) << m.ms;
        EXPECT_GE(a.shadow, lastShadow) << m.ms;
        EXPECT_GE(a.borderWidth, 1.0);
        EXPECT_LE(a.borderWidth, 1.6);
        lastShadow = a.shadow;
    }
    EXPECT_EQ(fades.lookAt("a", 2000), plain);
    EXPECT_EQ(fades.lookAt("a", 2140), selected);
    EXPECT_EQ(fades.lookAt("b", 2140), overdue);
    // Ease-out: more than half of the way after half of the time.
    const BarLook half = fades.lookAt("a", 2070);
    EXPECT_GT(half.shadow, 0.55);
    EXPECT_LT(half.shadow, 1.0);
    EXPECT_GT(fades.lookAt("b", 2070).fill.red(), 50);

    // Turned back halfway, a bar sets off from what it shows.
    fades.setTargets({{"a", plain}, {"b", overdue}}, 2070);
    EXPECT_NEAR(fades.lookAt("a", 2070).shadow, half.shadow, 1e-9);
    EXPECT_EQ(fades.lookAt("a", 2210), plain);
    // A bar forgotten and seen again shows its look at once.
    fades.setTargets({{"a", plain}}, 3000);
    fades.setTargets({{"a", plain}, {"b", selected}}, 3010);
    EXPECT_EQ(fades.lookAt("b", 3010), selected);
    EXPECT_EQ(fades.lookAt("gone", 3010), BarLook{});
}
