#pragma once

#include <QHash>
#include <QString>

#include <algorithm>
#include <vector>

namespace welmora::views {

namespace rowdiff {

// More kept rows than this changing places at once is a new order, not a
// change of records: a model resets instead of telling each move.
inline constexpr size_t kMaxMoves = 256;

inline bool sameId(const QString& a, const QString& b)
{
    // A record kept from the list before shares its text with the row's.
    return a.constData() == b.constData() || a == b;
}

// For each entry of `targets` (-1: the row goes), whether it keeps its place
// while the others move: the longest run of kept rows already in their new
// order (a longest increasing subsequence), so that the fewest rows move.
inline std::vector<bool> rowsInPlace(const std::vector<int>& targets)
{
    std::vector<int> tails;  // index into targets of the smallest tail of each length
    std::vector<int> before(targets.size(), -1);
    for (int i = 0; i < int(targets.size()); ++i) {
        if (targets[size_t(i)] < 0) {
            continue;
        }
        const auto at = std::lower_bound(tails.begin(), tails.end(), targets[size_t(i)],
                                         [&](int k, int t) { return targets[size_t(k)] < t; });
        if (at != tails.begin()) {
            before[size_t(i)] = *(at - 1);
        }
        if (at == tails.end()) {
            tails.push_back(i);
        } else {
            *at = i;
        }
    }
    std::vector<bool> inPlace(targets.size(), false);
    for (int k = tails.empty() ? -1 : tails.back(); k >= 0; k = before[size_t(k)]) {
        inPlace[size_t(k)] = true;
    }
    return inPlace;
}

template <class Row, class Steps>
void tellChanges(std::vector<Row>& rows, const std::vector<Row>& next, Steps& steps)
{
    // The same ids in the same order now: the rows whose record changed.
    int first = -1;
    for (size_t i = 0; i <= rows.size(); ++i) {
        if (i < rows.size() && !(rows[i] == next[i])) {
            rows[i] = next[i];
            first = first < 0 ? int(i) : first;
            continue;
        }
        if (first >= 0) {
            steps.changed(first, int(i) - 1);
            first = -1;
        }
    }
}

template <class Row, class Steps>
void removeGone(std::vector<Row>& rows, std::vector<int>& targets, Steps& steps)
{
    // From the end, a run of neighbours at a time.
    for (int i = int(rows.size()) - 1; i >= 0;) {
        if (targets[size_t(i)] >= 0) {
            --i;
            continue;
        }
        const int last = i;
        while (i >= 0 && targets[size_t(i)] < 0) {
            --i;
        }
        steps.beginRemove(i + 1, last);
        rows.erase(rows.begin() + (i + 1), rows.begin() + last + 1);
        targets.erase(targets.begin() + (i + 1), targets.begin() + last + 1);
        steps.endRemove();
    }
}

template <class T>
void moveEntry(std::vector<T>& list, int from, int to)
{
    if (from < to) {
        std::rotate(list.begin() + from, list.begin() + from + 1, list.begin() + to + 1);
    } else {
        std::rotate(list.begin() + to, list.begin() + from, list.begin() + from + 1);
    }
}

// Moves every row not in place, in the order of the new list, to just after
// the row that comes before it there, so the rows end in the new order.
template <class Row, class Steps>
void moveKept(std::vector<Row>& rows, std::vector<int>& targets, std::vector<bool> placed,
              Steps& steps)
{
    std::vector<int> moving;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!placed[i]) {
            moving.push_back(targets[i]);
        }
    }
    std::sort(moving.begin(), moving.end());
    for (const int target : moving) {
        const int from = int(std::find(targets.begin(), targets.end(), target) - targets.begin());
        int insertBefore = 0;
        for (int k = int(rows.size()) - 1; k >= 0; --k) {
            if (placed[size_t(k)] && targets[size_t(k)] < target) {
                insertBefore = k + 1;
                break;
            }
        }
        const int to = from < insertBefore ? insertBefore - 1 : insertBefore;
        if (to != from) {
            steps.beginMove(from, to);
            moveEntry(rows, from, to);
            moveEntry(targets, from, to);
            placed.erase(placed.begin() + from);
            placed.insert(placed.begin() + to, true);
            steps.endMove();
        } else {
            placed[size_t(from)] = true;
        }
    }
}

template <class Row, class Steps>
void insertNew(std::vector<Row>& rows, const std::vector<Row>& next, Steps& steps)
{
    // The kept rows are in the new order: every id of `next` that is not the
    // row at hand is new and goes in there; a kept row that changed is told.
    size_t at = 0;
    int first = -1;
    const auto flush = [&] {
        if (first >= 0) {
            steps.changed(first, int(at) - 1);
            first = -1;
        }
    };
    for (size_t j = 0; j < next.size();) {
        if (at < rows.size() && sameId(steps.id(rows[at]), steps.id(next[j]))) {
            if (!(rows[at] == next[j])) {
                rows[at] = next[j];
                first = first < 0 ? int(at) : first;
            } else {
                flush();
            }
            ++at;
            ++j;
            continue;
        }
        flush();
        size_t end = j;
        while (end < next.size() &&
               !(at < rows.size() && sameId(steps.id(rows[at]), steps.id(next[end])))) {
            ++end;
        }
        steps.beginInsert(int(at), int(at + (end - j)) - 1);
        rows.insert(rows.begin() + qsizetype(at), next.begin() + qsizetype(j),
                    next.begin() + qsizetype(end));
        steps.endInsert();
        at += end - j;
        j = end;
    }
    flush();
}

}  // namespace rowdiff

// Turns `rows` into `next`, rows matched by id (`steps.id(row)`, unique in
// each list), telling `steps` each step as a model tells its views: runs of
// rows removed (beginRemove/endRemove, first and last row), kept rows moved
// one at a time (beginMove(from, to)/endMove, `to` the row's place after the
// move), runs of rows inserted (beginInsert/endInsert) and runs of kept rows
// whose record changed (changed(first, last), after the record was copied).
// False, with `rows` untouched, when the new list is no change of the old
// one but a new order (more than rowdiff::kMaxMoves rows would move, or an
// id comes twice): the caller resets.
template <class Row, class Steps>
bool applyRowDiff(std::vector<Row>& rows, const std::vector<Row>& next, Steps& steps)
{
    // The usual change (one record written): the same ids in the same order.
    if (rows.size() == next.size()) {
        size_t i = 0;
        while (i < rows.size() && rowdiff::sameId(steps.id(rows[i]), steps.id(next[i]))) {
            ++i;
        }
        if (i == rows.size()) {
            rowdiff::tellChanges(rows, next, steps);
            return true;
        }
    }
    QHash<QString, int> nextAt;
    nextAt.reserve(qsizetype(next.size()));
    for (size_t j = 0; j < next.size(); ++j) {
        nextAt.insert(steps.id(next[j]), int(j));
    }
    if (size_t(nextAt.size()) != next.size()) {
        return false;
    }
    std::vector<int> targets(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        targets[i] = nextAt.value(steps.id(rows[i]), -1);
    }
    std::vector<bool> inPlace = rowdiff::rowsInPlace(targets);
    size_t moving = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        moving += targets[i] >= 0 && !inPlace[i] ? 1 : 0;
    }
    if (moving > rowdiff::kMaxMoves) {
        return false;
    }
    std::vector<bool> placed;
    placed.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (targets[i] >= 0) {
            placed.push_back(inPlace[i]);
        }
    }
    rowdiff::removeGone(rows, targets, steps);
    if (moving > 0) {
        rowdiff::moveKept(rows, targets, std::move(placed), steps);
    }
    rowdiff::insertNew(rows, next, steps);
    return true;
}

}  // namespace welmora::views
