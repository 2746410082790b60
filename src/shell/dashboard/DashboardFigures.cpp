/*
 * Works out the dashboard's texts and numbers from the arguments alone: no function here reads the
 * clock, so callers pass `now`. Instants become local calendar days through localDate, and days
 * become instants again through localMidnightMicros, which lets the month and day counts compare
 * plain microsecond values. For the attention list, attentionEntries classifies and orders the
 * records, and attentionSummary counts that result by kind and words it through
 * attentionCountText. dashboardTimeState and msToNextMinute serve a caller that wakes at minute
 * boundaries and redraws only when the passing of time has changed what is shown.
 */
#include "shell/dashboard/DashboardFigures.h"

#include "views/widgets/TextHelpers.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace welmora::shell {

using store::ProtocolStatus;
using store::ReturnDue;

namespace {

// The conversion to local time must come before the date is taken: 23:30 UTC on the 14th is
// already the 15th where local time is an hour ahead.
QDate localDate(const DateTime& moment)
{
    return moment.toLocal().toQDateTime().date();
}

// The instant at which a local calendar day begins.
qint64 localMidnightMicros(const QDate& day)
{
    // Built from the calendar fields, so the time zone's rules for that very day decide the
    // offset. Adding 24 hours to the previous midnight would miss by an hour after a clock change.
    return DateTime::local(day.year(), day.month(), day.day()).microsSinceEpoch();
}

QString countedInBase(std::optional<qint64> count, const QString& one, const QString& few,
                      const QString& many)
{
    // No count is not the same as zero: an unknown count shows an ellipsis with the plural given
    // as `many`, while 0 is printed as a number.
    if (!count) {
        return QStringLiteral("… ") + many + QStringLiteral(" w bazie");
    }
    return QString::number(*count) + QLatin1Char(' ') +
           views::polishPlural(*count, one, few, many) + QStringLiteral(" w bazie");
}

}  // namespace

// The limits are exclusive and tested in rising order, so 4 is still night, 5 and 17 are day, and
// 18 is evening.
QString greetingFor(int hour)
{
    if (hour < 5) {
        return QStringLiteral("Nocna zmiana");
    }
    if (hour < 18) {
        return QStringLiteral("Dzień dobry");
    }
    return QStringLiteral("Dobry wieczór");
}

QString headerDateText(const QDate& date)
{
    // The locale is fixed, so the names of days and months stay Polish whatever language the
    // system uses. It is built on the first call and reused.
    static const QLocale polish(QLocale::Polish, QLocale::Poland);
    return polish.toString(date, QStringLiteral("dddd, d MMMM"));
}

QString vehicleChipText(std::optional<qint64> count)
{
    return countedInBase(count, QStringLiteral("pojazd"), QStringLiteral("pojazdy"),
                         QStringLiteral("pojazdów"));
}

QString clientChipText(std::optional<qint64> count)
{
    return countedInBase(count, QStringLiteral("klient"), QStringLiteral("klienci"),
                         QStringLiteral("klientów"));
}

MonthKpis monthKpis(const std::vector<Protocol>& protocols, const DateTime& now)
{
    // Month boundaries as instants, so that the long list is read without a
    // time-zone conversion per protocol.
    const QDate today = localDate(now);
    const QDate thisFirst(today.year(), today.month(), 1);
    // addMonths crosses the year by itself: in January the previous month starts on 1 December of
    // the year before.
    const qint64 previousStart = localMidnightMicros(thisFirst.addMonths(-1));
    const qint64 thisStart = localMidnightMicros(thisFirst);
    const qint64 nextStart = localMidnightMicros(thisFirst.addMonths(1));
    MonthKpis kpis;
    for (const Protocol& protocol : protocols) {
        const qint64 created = protocol.createdAt().microsSinceEpoch();
        // Both ranges include their start and exclude their end, so a protocol created exactly at
        // midnight on the first belongs to the new month only. One dated in a later month, or
        // before the previous one, counts in neither.
        if (created >= thisStart && created < nextStart) {
            ++kpis.thisMonth;
        } else if (created >= previousStart && created < thisStart) {
            ++kpis.previousMonth;
        }
        // Tested apart from the dates, so a draft from last year still counts, and one from this
        // month raises both thisMonth and drafts.
        if (protocol.status() == ProtocolStatus::draft) {
            ++kpis.drafts;
        }
    }
    return kpis;
}

KpiDelta monthDelta(int thisMonth, int previousMonth)
{
    const int diff = thisMonth - previousMonth;
    if (diff == 0) {
        return {QStringLiteral("bez zmian vs poprzedni miesiąc"), Trend::none};
    }
    // QString::number writes the minus sign but no plus, so only a rise gets its sign by hand: 5
    // against 3 gives "+2", 3 against 5 gives "-2".
    const QString number =
        diff > 0 ? QStringLiteral("+") + QString::number(diff) : QString::number(diff);
    return {number + QStringLiteral(" vs poprzedni miesiąc"), diff > 0 ? Trend::up : Trend::down};
}

std::vector<AttentionEntry> attentionEntries(const std::vector<Protocol>& openHandovers,
                                             const std::vector<Protocol>& protocols,
                                             const DateTime& now)
{
    std::vector<AttentionEntry> entries;
    for (const Protocol& handover : openHandovers) {
        // Handovers whose return is not pressing are dropped. Whatever is neither ok nor overdue
        // becomes returnSoon, which is how a handover without a date stays on the list.
        const ReturnDue due = views::returnDueOf(handover.expectedReturnAt(), now);
        if (due == ReturnDue::ok) {
            continue;
        }
        if (due == ReturnDue::overdue) {
            entries.push_back({AttentionKind::overdueReturn, handover, 0});
        } else {
            entries.push_back({AttentionKind::returnSoon, handover, 1});
        }
    }
    std::vector<Protocol> drafts;
    // The drafts are copied out because the input is const; the sort and the moves below then work
    // on this function's own copies.
    std::copy_if(protocols.begin(), protocols.end(), std::back_inserter(drafts),
                 [](const Protocol& p) { return p.status() == ProtocolStatus::draft; });
    std::stable_sort(drafts.begin(), drafts.end(), fleet::compareByCreatedDesc);
    for (Protocol& draft : drafts) {
        entries.push_back({AttentionKind::draft, std::move(draft), 2});
    }
    // The loop above adds overdue and soon entries as they come, and this sort separates them. It
    // has to be stable to keep the order within a priority: soon A, overdue B, soon C becomes B,
    // A, C, and the drafts stay newest first.
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const AttentionEntry& a, const AttentionEntry& b) { return a.priority < b.priority; });
    return entries;
}

QString attentionCountText(AttentionKind kind, int count)
{
    QString word;
    switch (kind) {
    case AttentionKind::overdueReturn:
        word = views::polishPlural(count, QStringLiteral("przeterminowany"),
                                   QStringLiteral("przeterminowane"),
                                   QStringLiteral("przeterminowanych"));
        break;
    case AttentionKind::returnSoon:
        word = views::polishPlural(count, QStringLiteral("zwrot"), QStringLiteral("zwroty"),
                                   QStringLiteral("zwrotów")) +
               QStringLiteral(" wkrótce");
        break;
    case AttentionKind::draft:
        word = views::polishPlural(count, QStringLiteral("szkic"), QStringLiteral("szkice"),
                                   QStringLiteral("szkiców"));
        break;
    }
    return QString::number(count) + QLatin1Char(' ') + word;
}

QString fleetDonutCaption(int total)
{
    return views::polishPlural(total, QStringLiteral("pojazd"), QStringLiteral("pojazdy"),
                               QStringLiteral("pojazdów"));
}

QString attentionSummary(const std::vector<AttentionEntry>& entries)
{
    // Indexed by the value of AttentionKind, so a new kind needs a larger array and a higher loop
    // limit below. The parts come out in the enum's order, whatever order the entries have.
    int counts[3] = {0, 0, 0};
    for (const AttentionEntry& entry : entries) {
        ++counts[static_cast<int>(entry.kind)];
    }
    QStringList parts;
    for (int kind = 0; kind < 3; ++kind) {
        // Kinds without entries are left out, so no "0" part and no stray separator appears.
        if (counts[kind] > 0) {
            parts << attentionCountText(static_cast<AttentionKind>(kind), counts[kind]);
        }
    }
    return parts.join(QStringLiteral(" · "));
}

QDate chartFirstDay(const DateTime& now)
{
    // Today is itself one of the days, hence one less: with 14 days, the 20th gives the 7th.
    return localDate(now).addDays(-(kChartDays - 1));
}

DailyCounts dailyCounts(const std::vector<Protocol>& protocols, const DateTime& now)
{
    // The local midnights that begin each of the 14 days and the next one:
    // 23 or 25 hours apart around a clock change.
    const QDate first = chartFirstDay(now);
    // One boundary more than there are days: the last element is tomorrow's midnight and closes
    // today.
    std::array<qint64, kChartDays + 1> starts{};
    for (int i = 0; i <= kChartDays; ++i) {
        starts[size_t(i)] = localMidnightMicros(first.addDays(i));
    }
    DailyCounts counts{};
    for (const Protocol& protocol : protocols) {
        const qint64 created = protocol.createdAt().microsSinceEpoch();
        // This check keeps the index below within the array: an instant outside the boundaries
        // would give -1 or 14.
        if (created < starts.front() || created >= starts.back()) {
            continue;
        }
        // upper_bound finds the first midnight later than the instant, so the day is the one
        // before it. An instant equal to starts[3] finds starts[4] and counts for day 3.
        const auto next = std::upper_bound(starts.begin(), starts.end(), created);
        ++counts[size_t(next - starts.begin() - 1)];
    }
    return counts;
}

int sumCounts(const DailyCounts& counts)
{
    int sum = 0;
    for (int n : counts) {
        sum += n;
    }
    return sum;
}

std::vector<ChartSlot> chartSlots(const DailyCounts& counts, qreal width, qreal height,
                                  qreal progress)
{
    const qreal slot = width / kChartDays;
    // The bar takes 56 percent of its slot within fixed limits: a width of 280 gives slots of 20
    // and bars of 11.2.
    const qreal barWidth = std::clamp(slot * 0.56, 3.0, 18.0);
    const int largest = *std::max_element(counts.begin(), counts.end());
    std::vector<ChartSlot> result;
    result.reserve(kChartDays);
    for (int i = 0; i < kChartDays; ++i) {
        ChartSlot s;
        const qreal centre = (i + 0.5) * slot;
        const int n = counts[static_cast<size_t>(i)];
        s.today = i == kChartDays - 1;
        if (n == 0) {
            // The centre lies 2 above the bottom edge, so a dot of radius 1.6 is not cut off. Dots
            // ignore `progress`; only bars grow.
            s.point = QPointF(centre, height - 2);
        } else {
            s.bar = true;
            // Heights are relative to the busiest day, which reaches 0.86 of the height at full
            // progress. With height 100, a day of 2 against a largest of 4 gets 43, so its top
            // edge is at y = 57.
            const qreal barHeight =
                largest > 0 ? qreal(n) / largest * kChartTopShare * height * progress : 0;
            s.rect = QRectF(centre - barWidth / 2, height - barHeight, barWidth, barHeight);
            s.point = QPointF(centre, height - barHeight);
        }
        result.push_back(s);
    }
    return result;
}

QString formatActivityTime(const DateTime& moment, const DateTime& now)
{
    const QDateTime local = moment.toLocal().toQDateTime();
    const QString time = local.toString(QStringLiteral("HH:mm"));
    const QDate today = localDate(now);
    // Compared by calendar day and not by elapsed hours: at 00:10, something from 23:59 is already
    // "Wczoraj". Any other day, a future one included, falls through to the date without a year.
    if (local.date() == today) {
        return QStringLiteral("Dziś, ") + time;
    }
    if (local.date() == today.addDays(-1)) {
        return QStringLiteral("Wczoraj, ") + time;
    }
    return local.toString(QStringLiteral("dd.MM")) + QStringLiteral(", ") + time;
}

bool isWideRow(qreal width)
{
    // A comparison with NaN is false, so a width that is not a number has to be asked for by name
    // to count as wide.
    return std::isnan(width) || width >= kWideRowWidth;
}

QString dashboardTimeState(const store::DateTime& now,
                           const std::vector<store::Protocol>& openHandovers,
                           const std::vector<fleet::FleetEvent>& events)
{
    const QDateTime local = now.toLocal().toQDateTime();
    // The result is only compared for equality, never shown. The day is included because the
    // greeting alone can be the same on two days.
    QString state = local.date().toString(Qt::ISODate) + QLatin1Char(' ') +
                    greetingFor(local.time().hour()) + QLatin1Char('|');
    for (const store::Protocol& protocol : openHandovers) {
        // One digit per handover in list order, so a handover that turns overdue changes the
        // string even if nothing else does.
        state += QString::number(int(views::returnDueOf(protocol.expectedReturnAt(), now)));
    }
    state += QLatin1Char('|');
    for (const fleet::FleetEvent& event : events) {
        // 0 is not yet begun, 1 is running and 2 is over. An event without an end stays at 1 once
        // it has begun. Whole seconds are compared, and an event counts as begun or ended in the
        // very second of its boundary.
        const bool begun = event.start.secsSinceEpoch() <= now.secsSinceEpoch();
        const bool ended = event.end && event.end->secsSinceEpoch() <= now.secsSinceEpoch();
        state += QLatin1Char(begun ? (ended ? '2' : '1') : '0');
    }
    return state;
}

int msToNextMinute(const store::DateTime& now)
{
    const qint64 ms = now.toQDateTime().toMSecsSinceEpoch();
    // The second modulo keeps the remainder non-negative for instants before 1970. 125000 ms
    // leaves 5000, so 55000 remain; exactly on a boundary the result is a full 60000 and not 0,
    // which would wake the caller again at once.
    const qint64 rest = 60000 - ((ms % 60000) + 60000) % 60000;
    return static_cast<int>(std::max<qint64>(rest, 1));
}

}  // namespace welmora::shell
