/*
 * Keeps the figures of the last protocol list and carries them over to the next one. figuresOf is
 * the way in: it returns the stored figures if list and bounds are the same, otherwise tries to
 * count only the differences, and falls back to counting the whole list. The difference counts
 * read the previous list and its bounds, so both must still be in place while they run. draftRows_
 * moves along with the counters, and the draft copies are made from it at the end.
 */
#include "shell/dashboard/ProtocolListTally.h"

#include "store/sql/CombinedWatch.h"

#include <QDate>

#include <algorithm>
#include <utility>

namespace welmora::shell {

namespace {

// More changed rows than this (and an eighth of the list beyond it) are
// counted with the whole list instead.
constexpr std::size_t kMostCountedAlone = 64;

// Each midnight comes from its own calendar day, not from adding 24 hours, so days of 23 or 25
// hours at a clock change keep their true limits.
qint64 localMidnightMicros(const QDate& day)
{
    return DateTime::local(day.year(), day.month(), day.day()).microsSinceEpoch();
}

bool isDraft(const store::Protocol& protocol)
{
    return protocol.status() == store::ProtocolStatus::draft;
}

}  // namespace

ProtocolListTally::~ProtocolListTally()
{
    store::detail::releaseInBackground(std::move(list_));
}

ProtocolListTally::Bounds ProtocolListTally::boundsAt(const DateTime& now)
{
    // The same instants as monthKpis and dailyCounts.
    const QDate today = now.toLocal().toQDateTime().date();
    // Starting from the first of the month makes addMonths exact, also across a year's end: in
    // January the previous month begins on 1 December.
    const QDate thisFirst(today.year(), today.month(), 1);
    Bounds b;
    b.previousMonth = localMidnightMicros(thisFirst.addMonths(-1));
    b.thisMonth = localMidnightMicros(thisFirst);
    b.nextMonth = localMidnightMicros(thisFirst.addMonths(1));
    const QDate first = chartFirstDay(now);
    for (int i = 0; i <= kChartDays; ++i) {
        b.days[size_t(i)] = localMidnightMicros(first.addDays(i));
    }
    return b;
}

// A sign of 1 adds a row and -1 takes it out again, which cancels out only under the same bounds.
// Needs bounds_ to be set. Ranges include their start and exclude their end, so a protocol created
// exactly at midnight on the first counts for the new month.
void ProtocolListTally::count(const store::Protocol& protocol, int sign)
{
    const Bounds& b = *bounds_;
    const qint64 created = protocol.createdAt().microsSinceEpoch();
    if (created >= b.thisMonth && created < b.nextMonth) {
        figures_.kpis.thisMonth += sign;
    } else if (created >= b.previousMonth && created < b.thisMonth) {
        figures_.kpis.previousMonth += sign;
    }
    if (isDraft(protocol)) {
        figures_.kpis.drafts += sign;
    }
    if (created >= b.days.front() && created < b.days.back()) {
        // Finds the first day start after `created`; the day before it is the right one. With
        // starts 0, 100, 200 and a value of 100 it points to 200 at index 2, so day 1 is counted.
        // The check above keeps the index inside the array.
        const auto next = std::upper_bound(b.days.begin(), b.days.end(), created);
        figures_.daily[size_t(next - b.days.begin() - 1)] += sign;
    }
}

void ProtocolListTally::countWhole()
{
    figures_.kpis = {};
    figures_.daily = {};
    draftRows_.clear();
    if (!list_) {
        return;
    }
    const std::vector<store::Protocol>& list = *list_;
    for (std::size_t i = 0; i < list.size(); ++i) {
        count(list[i], 1);
        if (isDraft(list[i])) {
            draftRows_.push_back(i);
        }
    }
}

// Compares row by row, so both lists must have the same length. Nothing is counted until the
// number of changes is known to be within the limit: for 800 rows that is 64 + 100 = 164, and the
// 165th change gives up.
bool ProtocolListTally::countChanges(const std::vector<store::Protocol>& list)
{
    const std::vector<store::Protocol>& before = *list_;
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!(list[i] == before[i])) {
            changed.push_back(i);
            if (changed.size() > kMostCountedAlone + list.size() / 8) {
                return false;
            }
        }
    }
    for (const std::size_t i : changed) {
        count(before[i], -1);
        count(list[i], 1);
        const auto at = std::lower_bound(draftRows_.begin(), draftRows_.end(), i);
        const bool was = at != draftRows_.end() && *at == i;
        if (isDraft(list[i]) && !was) {
            draftRows_.insert(at, i);
        } else if (!isDraft(list[i]) && was) {
            draftRows_.erase(at);
        }
    }
    return true;
}

// Example: A B C becomes A X B C. The head is 1 and the tail 2, so beforeEnd is 1 and listEnd 2:
// only X is counted, and a draft at row 1 moves to row 2.
bool ProtocolListTally::countInsertedOrRemoved(const std::vector<store::Protocol>& list)
{
    // A row added or removed moves the rows after it without changing them:
    // what differs lies between the longest common head and tail.
    const std::vector<store::Protocol>& before = *list_;
    const std::size_t shorter = std::min(list.size(), before.size());
    std::size_t head = 0;
    while (head < shorter && list[head] == before[head]) {
        ++head;
    }
    // The tail may use only rows the head has left over; with repeated equal rows the two would
    // otherwise overlap and the ends would fall before the head.
    std::size_t tail = 0;
    while (tail < shorter - head &&
           list[list.size() - 1 - tail] == before[before.size() - 1 - tail]) {
        ++tail;
    }
    const std::size_t beforeEnd = before.size() - tail;
    const std::size_t listEnd = list.size() - tail;
    if ((beforeEnd - head) + (listEnd - head) > kMostCountedAlone + list.size() / 8) {
        return false;
    }
    std::vector<std::size_t> drafts;
    drafts.reserve(draftRows_.size() + (listEnd - head));
    for (const std::size_t i : draftRows_) {
        if (i < head) {
            drafts.push_back(i);
        }
    }
    for (std::size_t i = head; i < beforeEnd; ++i) {
        count(before[i], -1);
    }
    for (std::size_t i = head; i < listEnd; ++i) {
        count(list[i], 1);
        if (isDraft(list[i])) {
            drafts.push_back(i);
        }
    }
    // Drafts of the tail come last, shifted by the change in length, which keeps the rows
    // ascending. Subtracting first cannot wrap below zero, as i is at least beforeEnd.
    for (const std::size_t i : draftRows_) {
        if (i >= beforeEnd) {
            drafts.push_back(i - beforeEnd + listEnd);
        }
    }
    draftRows_ = std::move(drafts);
    return true;
}

const ProtocolListTally::Figures& ProtocolListTally::figuresOf(
    std::shared_ptr<const std::vector<store::Protocol>> list, const DateTime& now)
{
    const Bounds bounds = boundsAt(now);
    // Lists are compared by pointer, not by content. On the first call bounds_ is empty, so even a
    // null list goes on to be counted.
    if (list == list_ && bounds_ == bounds) {
        return figures_;
    }
    const bool sameDays = bounds_ == bounds;
    const bool counted =
        sameDays && list_ && list &&
        (list->size() == list_->size() ? countChanges(*list) : countInsertedOrRemoved(*list));
    // The previous list shares its records with this one; dropping it is
    // work in proportion to its length, which the pool does.
    store::detail::releaseInBackground(std::exchange(list_, std::move(list)));
    // Must come before countWhole, since count reads the bounds from here.
    bounds_ = bounds;
    if (!counted) {
        countWhole();
    }
    figures_.drafts.clear();
    figures_.drafts.reserve(draftRows_.size());
    for (const std::size_t i : draftRows_) {
        figures_.drafts.push_back((*list_)[i]);  // a copy shares the record
    }
    return figures_;
}

}  // namespace welmora::shell
