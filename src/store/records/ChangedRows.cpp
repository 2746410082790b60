#include "store/records/ChangedRows.h"

#include "store/sql/SqliteConnection.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <unordered_map>

namespace welmora::store {
namespace {

// Up to this many changed rows (and an eighth of the list beyond it) are
// read one by one; more are read whole, which is then the cheaper way.
constexpr std::size_t kMostReadOneByOne = 64;

void readKeys(SqliteConnection& c, const QString& sql, const SqlArgs& args,
              std::vector<qint64>& keys)
{
    keys.clear();
    c.stream(sql, args, [&keys](SqlRowStream& rows) {
        while (rows.next()) {
            keys.push_back(rows.integer(0));
        }
    });
}

}  // namespace

template <class R>
ChangedRowsList<R>::ChangedRowsList(Queries queries)
    : q_(std::move(queries)),
      rowById_(QStringLiteral("SELECT * FROM ") + q_.table + QStringLiteral(" WHERE rowid = ?"))
{
}

template <class R>
void ChangedRowsList<R>::sortTogether(std::vector<R>& records, std::vector<qint64>& keys) const
{
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return q_.order(records[a], records[b]); });
    std::vector<R> sorted;
    std::vector<qint64> sortedKeys;
    sorted.reserve(records.size());
    sortedKeys.reserve(keys.size());
    for (std::size_t i : order) {
        sorted.push_back(std::move(records[i]));
        sortedKeys.push_back(keys[i]);
    }
    records = std::move(sorted);
    keys = std::move(sortedKeys);
}

template <class R>
std::vector<R> ChangedRowsList<R>::readWhole(SqliteConnection& c, std::vector<qint64>& keys) const
{
    readKeys(c, q_.keys, q_.args, keys);
    std::vector<R> records =
        c.stream(q_.rows, q_.args, [](SqlRowStream& rows) { return R::readStream(rows); });
    if (records.size() != keys.size()) {
        throw std::logic_error("the keys and the rows of a list disagree");
    }
    if (q_.order) {
        sortTogether(records, keys);
    }
    return records;
}

// Every changed row read by rowid and put where it was, when each of them was
// in the list and keeps its place there; none (not decided) otherwise.
// Inside: the list, or none when it is exactly the previous one.
template <class R>
std::optional<std::optional<std::vector<R>>> ChangedRowsList<R>::refreshInPlace(
    SqliteConnection& c, const std::vector<R>& previous, const std::vector<qint64>& changed)
{
    std::vector<std::pair<std::size_t, qint64>> places;
    places.reserve(changed.size());
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (std::binary_search(changed.begin(), changed.end(), keys_[i])) {
            places.emplace_back(i, keys_[i]);
        }
    }
    if (places.size() != changed.size()) {
        return std::nullopt;  // a row that was not in the list: new, or out of it before
    }
    std::vector<std::pair<std::size_t, R>> fresh;
    fresh.reserve(places.size());
    bool differs = false;
    for (const auto& [place, key] : places) {
        std::vector<R> row = R::readRows(c.query(rowById_, SqlArgs{key}));
        if (row.size() != 1 || !q_.keepsPlace(previous[place], row.front())) {
            return std::nullopt;
        }
        differs = differs || !(row.front() == previous[place]);
        fresh.emplace_back(place, std::move(row.front()));
    }
    lastRead_ = fresh.size();
    if (!differs) {
        return std::optional<std::vector<R>>();
    }
    std::vector<R> records = previous;
    for (auto& [place, record] : fresh) {
        records[place] = std::move(record);
    }
    return std::optional<std::vector<R>>(std::move(records));
}

template <class R>
std::optional<std::vector<R>> ChangedRowsList<R>::refresh(SqliteConnection& c,
                                                          const std::vector<R>* previous)
{
    // Inside a transaction what is read may still be rolled back, so nothing
    // of it is kept for the next run.
    const bool keep = !c.inTransaction();
    std::optional<std::vector<qint64>> changed;
    if (known_ && keep && previous && previous->size() == keys_.size()) {
        changed = c.changes().changedSince(seen_, q_.table.toStdString());
    }
    const quint64 now = c.changes().position();

    if (!changed || changed->size() > kMostReadOneByOne + keys_.size() / 8) {
        std::vector<qint64> keys;
        std::vector<R> records = readWhole(c, keys);
        lastRead_ = records.size();
        known_ = keep;
        keys_ = keep ? std::move(keys) : std::vector<qint64>();
        seen_ = now;
        if (previous && *previous == records) {
            return std::nullopt;
        }
        return records;
    }

    std::sort(changed->begin(), changed->end());
    if (q_.keepsPlace && !q_.order) {
        if (auto inPlace = refreshInPlace(c, *previous, *changed)) {
            seen_ = now;
            return std::move(*inPlace);
        }
    }
    const auto isChanged = [&changed](qint64 key) {
        return std::binary_search(changed->begin(), changed->end(), key);
    };
    std::vector<qint64> keys;
    keys.reserve(keys_.size() + 1);
    readKeys(c, q_.keys, q_.args, keys);

    // Where each row was in the previous list: in step with it while the two
    // agree, else looked up (an insertion or removal shifts what follows).
    std::unordered_map<qint64, std::size_t> placeOf;
    const auto previousPlace = [&](std::size_t i, std::ptrdiff_t& shift) -> std::ptrdiff_t {
        const auto guess = static_cast<std::ptrdiff_t>(i) + shift;
        if (guess >= 0 && static_cast<std::size_t>(guess) < keys_.size() &&
            keys_[static_cast<std::size_t>(guess)] == keys[i]) {
            return guess;
        }
        if (placeOf.empty()) {
            placeOf.reserve(keys_.size());
            for (std::size_t j = 0; j < keys_.size(); ++j) {
                placeOf.emplace(keys_[j], j);
            }
        }
        const auto found = placeOf.find(keys[i]);
        if (found == placeOf.end()) {
            return -1;
        }
        shift = static_cast<std::ptrdiff_t>(found->second) - static_cast<std::ptrdiff_t>(i);
        return static_cast<std::ptrdiff_t>(found->second);
    };

    // First only where each row comes from; a row read whole is kept aside.
    std::vector<std::ptrdiff_t> from(keys.size());
    std::unordered_map<std::size_t, R> read;
    bool differs = keys.size() != keys_.size();
    std::ptrdiff_t shift = 0;
    lastRead_ = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        from[i] = previousPlace(i, shift);
        if (from[i] >= 0 && !isChanged(keys[i])) {
            differs = differs || (!q_.order && from[i] != static_cast<std::ptrdiff_t>(i));
            continue;
        }
        std::vector<R> row = R::readRows(c.query(rowById_, SqlArgs{keys[i]}));
        ++lastRead_;
        if (row.size() != 1) {
            throw std::logic_error("a row of a list is gone while the list is read");
        }
        if (from[i] < 0 || !(row.front() == (*previous)[static_cast<std::size_t>(from[i])]) ||
            (!q_.order && from[i] != static_cast<std::ptrdiff_t>(i))) {
            differs = true;
        }
        read.emplace(i, std::move(row.front()));
    }
    seen_ = now;
    // Every row was there before and none changed: with the same rows in
    // the same places (or, for a sorted list, the same rows at all) the list
    // is what it was.
    if (!differs) {
        return std::nullopt;
    }

    std::vector<R> records;
    records.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto fresh = read.find(i);
        if (fresh != read.end()) {
            records.push_back(std::move(fresh->second));
        } else {
            records.push_back((*previous)[static_cast<std::size_t>(from[i])]);
        }
    }
    if (q_.order) {
        sortTogether(records, keys);
    }
    keys_ = std::move(keys);
    return records;
}

template class ChangedRowsList<Protocol>;

}  // namespace welmora::store
