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

// Where each row of a new list was in the previous one (`before`, its keys):
// in step with it while the two agree, else looked up (an insertion or
// removal shifts what follows); -1 for a row that was not in it.
class PreviousPlaces {
public:
    explicit PreviousPlaces(const std::vector<qint64>& before) : before_(before) {}

    std::ptrdiff_t of(std::size_t i, qint64 key)
    {
        const auto guess = static_cast<std::ptrdiff_t>(i) + shift_;
        if (guess >= 0 && static_cast<std::size_t>(guess) < before_.size() &&
            before_[static_cast<std::size_t>(guess)] == key) {
            return guess;
        }
        if (placeOf_.empty()) {
            placeOf_.reserve(before_.size());
            for (std::size_t j = 0; j < before_.size(); ++j) {
                placeOf_.emplace(before_[j], j);
            }
        }
        const auto found = placeOf_.find(key);
        if (found == placeOf_.end()) {
            return -1;
        }
        shift_ = static_cast<std::ptrdiff_t>(found->second) - static_cast<std::ptrdiff_t>(i);
        return static_cast<std::ptrdiff_t>(found->second);
    }

private:
    const std::vector<qint64>& before_;
    std::unordered_map<qint64, std::size_t> placeOf_;
    std::ptrdiff_t shift_ = 0;
};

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
        return refreshWhole(c, previous, keep, now);
    }
    std::sort(changed->begin(), changed->end());
    if (q_.keepsPlace && !q_.order) {
        if (auto inPlace = refreshInPlace(c, *previous, *changed)) {
            seen_ = now;
            return std::move(*inPlace);
        }
    }
    std::optional<std::vector<R>> records = refreshByKeys(c, *previous, *changed);
    seen_ = now;
    return records;
}

template <class R>
std::optional<std::vector<R>> ChangedRowsList<R>::refreshWhole(SqliteConnection& c,
                                                               const std::vector<R>* previous,
                                                               bool keep, quint64 now)
{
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

template <class R>
std::optional<std::vector<R>> ChangedRowsList<R>::refreshByKeys(SqliteConnection& c,
                                                                const std::vector<R>& previous,
                                                                const std::vector<qint64>& changed)
{
    std::vector<qint64> keys;
    keys.reserve(keys_.size() + 1);
    readKeys(c, q_.keys, q_.args, keys);
    Sources sources = locateRows(c, previous, keys, changed);
    // Every row was there before and none changed: with the same rows in
    // the same places (or, for a sorted list, the same rows at all) the list
    // is what it was.
    if (!sources.differs) {
        return std::nullopt;
    }

    std::vector<R> records;
    records.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto fresh = sources.read.find(i);
        if (fresh != sources.read.end()) {
            records.push_back(std::move(fresh->second));
        } else {
            records.push_back(previous[static_cast<std::size_t>(sources.from[i])]);
        }
    }
    if (q_.order) {
        sortTogether(records, keys);
    }
    keys_ = std::move(keys);
    return records;
}

template <class R>
typename ChangedRowsList<R>::Sources ChangedRowsList<R>::locateRows(
    SqliteConnection& c, const std::vector<R>& previous, const std::vector<qint64>& keys,
    const std::vector<qint64>& changed)
{
    const auto isChanged = [&changed](qint64 key) {
        return std::binary_search(changed.begin(), changed.end(), key);
    };
    PreviousPlaces places(keys_);
    Sources sources;
    sources.from.resize(keys.size());
    sources.differs = keys.size() != keys_.size();
    lastRead_ = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::ptrdiff_t from = places.of(i, keys[i]);
        sources.from[i] = from;
        const bool moved = !q_.order && from != static_cast<std::ptrdiff_t>(i);
        if (from >= 0 && !isChanged(keys[i])) {
            sources.differs = sources.differs || moved;
            continue;
        }
        std::vector<R> row = R::readRows(c.query(rowById_, SqlArgs{keys[i]}));
        ++lastRead_;
        if (row.size() != 1) {
            throw std::logic_error("a row of a list is gone while the list is read");
        }
        if (from < 0 || !(row.front() == previous[static_cast<std::size_t>(from)]) || moved) {
            sources.differs = true;
        }
        sources.read.emplace(i, std::move(row.front()));
    }
    return sources;
}

template class ChangedRowsList<Protocol>;

}  // namespace welmora::store
