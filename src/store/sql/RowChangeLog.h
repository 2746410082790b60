#pragma once

#include <QtGlobal>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace welmora::store {

// Which rows of which table of the main database changed on one connection,
// as SQLite reports them (its update hook): every insert, update and delete,
// those of triggers and cascades included. A reader that keeps records read
// earlier asks which rows changed since it read them and reads only those
// again.
//
// A change is logged when it is made, before its transaction ends; a change
// rolled back later is therefore still listed, and reading its row again
// only finds the row as it was. A whole rollback of a transaction forgets
// the log (see forget()), so a reader that read inside that transaction can
// never keep what it saw there. Only the latest changes are kept: a reader
// whose position lies before them is told so and reads everything again.
//
// Used only on the connection's thread. Rowids stay what they are because
// the program never runs VACUUM on its database.
class RowChangeLog {
public:
    // How many changes are kept at least before the oldest are let go.
    static constexpr std::size_t kKept = 4096;

    // The position after the latest change: what a reader keeps with what it read.
    quint64 position() const { return first_ + entries_.size(); }

    // The rowids of `table` changed since `position` (some more than once),
    // or none when the log no longer reaches back to it.
    std::optional<std::vector<qint64>> changedSince(quint64 position, std::string_view table) const;

    void record(std::string_view table, qint64 rowid);
    // No reader may keep anything read before now.
    void forget();

private:
    struct Entry {
        int table;
        qint64 rowid;
    };

    int tableIndex(std::string_view table);

    quint64 first_ = 0;
    // Positions before this one are no longer known, also when the log is
    // empty after forget().
    quint64 reach_ = 0;
    std::vector<Entry> entries_;
    std::vector<std::string> tables_;
};

}  // namespace welmora::store
