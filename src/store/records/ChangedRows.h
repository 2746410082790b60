#pragma once

#include "store/records/Records.h"

#include <QString>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace welmora::store {

class SqliteConnection;

// A list of records that is read again after a change by reading only the
// rows that changed. Which rows the list holds, and in which order, comes
// from a query of their rowids that an index answers without reading rows;
// a row that is still in the list and has not changed since the last run
// (the connection's RowChangeLog says which did) keeps its record, and only
// changed or new rows are read whole. The result is the one a whole read
// gives: when the log no longer reaches back, when the run is inside a
// transaction, or when too many rows changed, the list is read whole.
//
// One object serves one list (one watch, or one repeated query) and keeps
// the rowids of what it handed out last; it runs on the database worker, and
// `previous` must be the list it gave last (null for none).
//
// Defined for Protocol in ChangedRows.cpp.
template <class R>
class ChangedRowsList {
public:
    struct Queries {
        // The table the rows come from, as the change log names it.
        QString table;
        // The rowids of the list's rows (one column); ordered unless `order` is set.
        QString keys;
        // SELECT * of the same rows in the same order as `keys`.
        QString rows;
        // The values of both.
        SqlArgs args;
        // When set, the list is sorted by it (a strict weak order that makes
        // equal only the same row) instead of keeping the order of `keys`.
        std::function<bool(const R&, const R&)> order;
        // When set (for a list without `order`): whether a row of the list
        // that changed from `before` to `now` is still in the list at the
        // same place. When it holds for every changed row, the rowids are
        // not read again: a change of one row reads that row only.
        std::function<bool(const R& before, const R& now)> keepsPlace;
    };

    explicit ChangedRowsList(Queries queries);

    // The list now, or none when it is exactly `previous` again.
    std::optional<std::vector<R>> refresh(SqliteConnection& c, const std::vector<R>* previous);

    // How many rows the last run read whole (for tests and benchmarks).
    std::size_t lastRead() const { return lastRead_; }

private:
    std::optional<std::optional<std::vector<R>>> refreshInPlace(SqliteConnection& c,
                                                                const std::vector<R>& previous,
                                                                const std::vector<qint64>& changed);
    // Where each row of the list read now comes from: its place in the
    // previous list, -1 for none; the rows read again, by place; whether the
    // list differs from the previous one.
    struct Sources {
        std::vector<std::ptrdiff_t> from;
        std::unordered_map<std::size_t, R> read;
        bool differs = false;
    };
    // The list read whole, the keys kept only when `keep`.
    std::optional<std::vector<R>> refreshWhole(SqliteConnection& c, const std::vector<R>* previous,
                                               bool keep, quint64 now);
    // The keys read again and only the changed or new rows read whole.
    std::optional<std::vector<R>> refreshByKeys(SqliteConnection& c, const std::vector<R>& previous,
                                                const std::vector<qint64>& changed);
    Sources locateRows(SqliteConnection& c, const std::vector<R>& previous,
                       const std::vector<qint64>& keys, const std::vector<qint64>& changed);
    std::vector<R> readWhole(SqliteConnection& c, std::vector<qint64>& keys) const;
    void sortTogether(std::vector<R>& records, std::vector<qint64>& keys) const;

    Queries q_;
    QString rowById_;
    // The rowids of the list handed out last, in its order, and the change
    // log's position when it was read; none kept when `known_` is false.
    std::vector<qint64> keys_;
    quint64 seen_ = 0;
    bool known_ = false;
    std::size_t lastRead_ = 0;
};

}  // namespace welmora::store
