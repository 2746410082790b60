/*
 * Keeps changes under positions that only grow: entry i stands at first_ + i, so a reader's
 * position keeps its meaning when record() drops older entries. changedSince() scans from such a
 * position, and forget() moves the range beyond those handed out.
 */
#include "store/sql/RowChangeLog.h"

#include <algorithm>

namespace welmora::store {

std::optional<std::vector<qint64>> RowChangeLog::changedSince(quint64 position,
                                                              std::string_view table) const
{
    if (position < reach_ || position > this->position()) {
        return std::nullopt;
    }
    const auto known = std::find(tables_.begin(), tables_.end(), table);
    std::vector<qint64> rows;
    // A table without an index has had no change recorded, so the answer is an empty list, not
    // "read everything again".
    if (known == tables_.end()) {
        return rows;
    }
    const int index = static_cast<int>(known - tables_.begin());
    // With first_ at 4096, position 4100 starts at entry 4.
    for (auto it = entries_.begin() + static_cast<std::ptrdiff_t>(position - first_);
         it != entries_.end(); ++it) {
        if (it->table == index) {
            rows.push_back(it->rowid);
        }
    }
    return rows;
}

int RowChangeLog::tableIndex(std::string_view table)
{
    const auto known = std::find(tables_.begin(), tables_.end(), table);
    if (known != tables_.end()) {
        return static_cast<int>(known - tables_.begin());
    }
    tables_.emplace_back(table);
    return static_cast<int>(tables_.size() - 1);
}

void RowChangeLog::record(std::string_view table, qint64 rowid)
{
    // At 8192 entries the older 4096 go and first_ rises by as much, so position() stays the same.
    if (entries_.size() >= 2 * kKept) {
        // Let the older half go; readers still before it read everything again.
        entries_.erase(entries_.begin(), entries_.begin() + kKept);
        first_ += kKept;
        reach_ = std::max(reach_, first_);
    }
    entries_.push_back(Entry{tableIndex(table), rowid});
}

void RowChangeLog::forget()
{
    // One past the end: a position handed out before is never valid again.
    first_ = position() + 1;
    reach_ = first_;
    entries_.clear();
}

}  // namespace welmora::store
