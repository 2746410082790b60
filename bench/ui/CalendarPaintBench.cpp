#include "fleet/core/CalendarRules.h"
#include "fleet/ui/CalendarTimeline.h"
#include "store/records/Companions.h"
#include "store/records/Records.h"
#include "support/RecordFactory.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <memory>

using namespace welmora;
using fleet::CalendarRow;
using fleet::FleetEvent;
using fleet::FleetEventKind;
using fleet::FleetEventOrigin;
using store::DateTime;

namespace {

constexpr int kVehicles = 200;
constexpr int kWidth = 1280;
constexpr int kViewportHeight = 800;

DateTime day(int d, int h = 0)
{
    return fleet::localDateTime(QDate(2026, 3, 1).addDays(d - 1), h, 0);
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
    e.title = QStringLiteral("Klient numer %1 z długim nazwiskiem").arg(vehicle * 10 + n);
    e.subtitle = QStringLiteral("WYD/2026/%1").arg(vehicle);
    return e;
}

// 200 cars over March: each with a handover, two reservations (two lanes
// where they overlap), a blocked stretch and, on every third car, one event
// too many for the lanes (the "+1" chip).
std::vector<CalendarRow> fleetRows()
{
    std::vector<CalendarRow> rows;
    const DateTime created = day(1);
    for (int v = 0; v < kVehicles; ++v) {
        const QString id = QStringLiteral("v%1").arg(v);
        const auto vehicle = store::VehiclesCompanion::insert(
            id, created, created, QStringLiteral("WA%1").arg(10000 + v));
        CalendarRow row{test::recordOf<store::Vehicle>(vehicle), {}};
        const int shift = v % 9;
        row.events.push_back(
            event(v, 0, FleetEventKind::issue, day(1 + shift, 9), day(6 + shift, 17)));
        row.events.push_back(
            event(v, 1, FleetEventKind::reservation, day(4 + shift, 8), day(9 + shift, 8)));
        row.events.push_back(
            event(v, 2, FleetEventKind::reservation, day(12 + shift, 8), day(14 + shift, 12)));
        row.events.push_back(
            event(v, 3, FleetEventKind::blocked, day(17 + shift), day(20 + shift)));
        row.events.push_back(event(v, 4, FleetEventKind::service, day(24, 8), std::nullopt));
        if (v % 3 == 0) {
            row.events.push_back(
                event(v, 5, FleetEventKind::reservation, day(5 + shift, 10), day(7 + shift, 10)));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

struct Calendar {
    std::unique_ptr<fleet::CalendarTimeline> timeline = std::make_unique<fleet::CalendarTimeline>();
    fleet::CalendarRange range;

    Calendar()
    {
        const DateTime now = day(14, 10);
        range = fleet::computeCalendarRange(now, now, store::CalendarScale::month);
        timeline->resize(kWidth, kViewportHeight + fleet::kCalendarHeaderHeight);
        timeline->show();
        QApplication::processEvents();
        timeline->setContent(fleetRows(), range, now, QStringLiteral("v3"), std::nullopt);
    }
};

// With WELMORA_BENCH_FRAMES set to a folder, a few frames of the scroll
// (also one scrolled back up) are saved there as PNG files, so the pictures
// of two builds can be compared.
void saveFrames(const fleet::CalendarTimeline& timeline)
{
    const QString folder = qEnvironmentVariable("WELMORA_BENCH_FRAMES");
    if (folder.isEmpty()) {
        return;
    }
    for (const int scrollTop : {0, 37, 1000, 6600, 12400, 999}) {
        QImage frame(kWidth, kViewportHeight, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::black);
        QPainter painter(&frame);
        timeline.paintRows(painter, frame.rect(), scrollTop);
        painter.end();
        frame.save(QDir(folder).filePath(QStringLiteral("calendar-frame-%1.png").arg(scrollTop)));
    }
}

// One frame as the list scrolls: the viewport's 800 px (about 12 rows),
// each iteration a little further down through all 200 rows.
void BM_CalendarFrameWhileScrolling(benchmark::State& state)
{
    Calendar calendar;
    QImage frame(kWidth, kViewportHeight, QImage::Format_ARGB32_Premultiplied);
    const int contentHeight = kVehicles * fleet::kCalendarRowHeight - kViewportHeight;
    int scrollTop = 0;
    for (auto _ : state) {
        frame.fill(Qt::black);
        QPainter painter(&frame);
        calendar.timeline->paintRows(painter, frame.rect(), scrollTop);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
        scrollTop = (scrollTop + 37) % contentHeight;
    }
    state.counters["columns"] = double(calendar.range.columns.size());
    state.counters["rows"] = kVehicles;
    saveFrames(*calendar.timeline);
}
BENCHMARK(BM_CalendarFrameWhileScrolling)->Unit(benchmark::kMillisecond)->UseRealTime();

// A new snapshot or the minute, then the next frame: the lanes laid out
// again and every row in view painted afresh.
void BM_CalendarFrameAfterNewContent(benchmark::State& state)
{
    Calendar calendar;
    const std::vector<CalendarRow> rows = fleetRows();
    const DateTime now = day(14, 10);
    QImage frame(kWidth, kViewportHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        calendar.timeline->setContent(rows, calendar.range, now, QStringLiteral("v3"),
                                      std::nullopt);
        frame.fill(Qt::black);
        QPainter painter(&frame);
        calendar.timeline->paintRows(painter, frame.rect(), 1000);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_CalendarFrameAfterNewContent)->Unit(benchmark::kMillisecond)->UseRealTime();

// All 200 rows at once (a 13,200 px tall image): what painting every row
// would cost, for comparison with the frame above.
void BM_CalendarAllRowsAtOnce(benchmark::State& state)
{
    Calendar calendar;
    QImage frame(kWidth, kVehicles * fleet::kCalendarRowHeight,
                 QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::black);
        QPainter painter(&frame);
        calendar.timeline->paintRows(painter, frame.rect(), 0);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_CalendarAllRowsAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

// A new snapshot or a minute: the lanes and bars of all 200 rows laid out again.
void BM_CalendarLayoutOfAllRows(benchmark::State& state)
{
    Calendar calendar;
    const std::vector<CalendarRow> rows = fleetRows();
    const DateTime now = day(14, 10);
    for (auto _ : state) {
        calendar.timeline->setContent(rows, calendar.range, now, std::nullopt, std::nullopt);
    }
}
BENCHMARK(BM_CalendarLayoutOfAllRows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
