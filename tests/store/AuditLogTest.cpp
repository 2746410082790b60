/*
 * Exercises an audit log against a real database in a temporary directory, with a clock the tests
 * set by hand. Entries go in through record, given either the database or an open transaction, and
 * come back through a raw select in row order, a live watch or the query for one protocol. The
 * recurring rule is that a new entry is stamped no earlier than the newest one committed to the
 * same database, whatever the clock says. Entries that share a second are told apart by the order
 * they were written in.
 */
#include "store/repositories/AuditLog.h"
#include "store/schema/AppDatabase.h"
#include "support/Await.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace welmora;
using namespace welmora::store;

namespace {

// Member order matters: db opens inside dir, and log is built from db and clock. Destruction runs
// backwards, so the database is gone before its directory.
struct AuditFixture {
    test::TempDataDir dir;
    AppDatabase db{dir.dataDir()};
    ManualClock clock{DateTime::utcTime(2026, 3, 14, 10, 0, 0)};
    AuditLog log{db, clock};

    // Sorted by rowid, not by timestamp, because these tests deliberately give several entries the
    // same timestamp.
    std::vector<AuditEvent> all()
    {
        auto rows =
            test::await(db.select(QStringLiteral("SELECT * FROM audit_events ORDER BY rowid")));
        return readRows<AuditEvent>(rows);
    }
};

}  // namespace

TEST(AuditLog, TimestampsNeverGoBackWhenTheClockIsSetBack)
{
    AuditFixture f;
    test::await(f.log.record(f.db, AuditAction::created, "Protocol", "p1", QString("wydanie")));
    f.clock.set(DateTime::utcTime(2026, 3, 14, 9, 0, 0));  // an hour back
    test::await(f.log.record(f.db, AuditAction::finalized, "Protocol", "p1"));
    // The clock is past the newest entry again, so its own time counts, but the part below a
    // second is cut off: the entry reads back as exactly 11:00:00.
    f.clock.set(DateTime::utcTime(2026, 3, 14, 11, 0, 0, 900));
    test::await(f.log.record(f.db, AuditAction::signed_, "Protocol", "p1"));

    const auto events = f.all();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].timestamp(), DateTime::utcTime(2026, 3, 14, 10, 0, 0).toLocal());
    EXPECT_EQ(events[1].timestamp(), events[0].timestamp());
    EXPECT_EQ(events[2].timestamp(), DateTime::utcTime(2026, 3, 14, 11, 0, 0).toLocal());
    EXPECT_EQ(events[0].details(), QString("wydanie"));
    EXPECT_FALSE(events[1].details().has_value());
    EXPECT_EQ(events[0].deviceId(), "local");
    EXPECT_EQ(events[0].id().size(), 36);
}

TEST(AuditLog, EntryInsideARolledBackTransactionLeavesNoRow)
{
    AuditFixture f;
    AuditLog& log = f.log;
    // The lambda needs a name: a coroutine reads its captures from the closure object, which has
    // to live until the awaited transaction ends.
    auto body = [&log](Transaction& tx) -> QCoro::Task<void> {
        co_await log.record(tx, AuditAction::backedUp, "Backup", "/tmp/x");
        throw std::runtime_error("later step failed");
    };
    EXPECT_THROW(test::await(f.db.transaction(body)), std::runtime_error);
    EXPECT_TRUE(f.all().empty());
}

TEST(AuditLog, WatchRecentIsLimitedNewestFirstAndFollowsNewEntries)
{
    AuditFixture f;
    for (int i = 0; i < 7; ++i) {
        test::await(f.log.record(f.db, AuditAction::created, "Reservation", QString("r%1").arg(i)));
        // The clock moves after r1, r3 and r5, so r0 and r1 share a second. A limit of 6 cuts
        // between those two, and r1 stays because it was written later.
        f.clock.advanceSecs(i % 2);  // pairs of entries share a second
    }
    QObject owner;
    auto* watch = f.log.watchRecent(&owner, 6);
    ASSERT_TRUE(test::waitUntil([&] { return watch->hasData(); }));
    ASSERT_EQ(watch->value().size(), 6u);
    EXPECT_EQ(watch->value().front().entityId(), "r6");
    EXPECT_EQ(watch->value().back().entityId(), "r1");

    // The clock has not moved since r6, so c1 ties with it and comes first only by being written
    // later.
    test::await(f.log.record(f.db, AuditAction::erased, "Client", "c1"));
    ASSERT_TRUE(test::waitUntil([&] { return watch->value().front().entityId() == "c1"; }));
    EXPECT_EQ(watch->value().size(), 6u);
}

TEST(AuditLog, GetForProtocolLeavesOutOtherEntityTypesWithTheSameId)
{
    AuditFixture f;
    test::await(f.log.record(f.db, AuditAction::created, "Protocol", "same"));
    test::await(f.log.record(f.db, AuditAction::updated, "Reservation", "same"));
    f.clock.advanceSecs(5);
    test::await(f.log.record(f.db, AuditAction::finalized, "Protocol", "same"));
    test::await(f.log.record(f.db, AuditAction::created, "Protocol", "other"));
    const auto events = test::await(f.log.getForProtocol("same"));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].action(), AuditAction::finalized);
    EXPECT_EQ(events[1].action(), AuditAction::created);
}

TEST(AuditLog, EveryLogOverOneDatabaseCarriesTheSameNewestTimestamp)
{
    AuditFixture f;
    // Built before any entry exists, so the 12:00 it has to respect can reach it only through the
    // shared database.
    AuditLog second{f.db, f.clock};
    const DateTime ahead = DateTime::utcTime(2026, 3, 14, 12, 0, 0);
    f.clock.set(ahead);
    test::await(f.log.record(f.db, AuditAction::created, "Protocol", "p1"));
    // Another log over the same database, after the clock went back.
    f.clock.set(DateTime::utcTime(2026, 3, 14, 10, 0, 0));
    test::await(second.record(f.db, AuditAction::finalized, "Protocol", "p1"));

    // An entry written in a transaction that is rolled back does not count.
    f.clock.set(DateTime::utcTime(2026, 3, 14, 15, 0, 0));
    AuditLog& log = f.log;
    auto rolledBack = [&log](Transaction& tx) -> QCoro::Task<void> {
        co_await log.record(tx, AuditAction::signed_, "Protocol", "p1");
        throw std::runtime_error("later step failed");
    };
    // Had the undone 15:00 stamp been remembered, the next entry, written at 13:00, would read
    // 15:00.
    EXPECT_THROW(test::await(f.db.transaction(rolledBack)), std::runtime_error);
    f.clock.set(DateTime::utcTime(2026, 3, 14, 13, 0, 0));
    test::await(second.record(f.db, AuditAction::exported, "Protocol", "p1"));

    const auto events = f.all();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].timestamp(), ahead.toLocal());
    EXPECT_EQ(events[1].timestamp(), ahead.toLocal());
    EXPECT_EQ(events[2].timestamp(), DateTime::utcTime(2026, 3, 14, 13, 0, 0).toLocal());
}

TEST(AuditLog, AReopenedDatabaseReadsTheNewestTimestampAgain)
{
    test::TempDataDir dir;
    ManualClock clock{DateTime::utcTime(2026, 3, 14, 12, 0, 0)};
    {
        AppDatabase db{dir.dataDir()};
        AuditLog log{db, clock};
        test::await(log.record(db, AuditAction::created, "Protocol", "p1"));
        test::await(db.close());
    }
    clock.set(DateTime::utcTime(2026, 3, 14, 9, 0, 0));
    AppDatabase db{dir.dataDir()};
    AuditLog log{db, clock};
    // The clock says 09:00 and this log has written nothing yet, so the expected 12:00 can come
    // only from the stored row.
    test::await(log.record(db, AuditAction::finalized, "Protocol", "p1"));
    const auto rows =
        test::await(db.select(QStringLiteral("SELECT * FROM audit_events ORDER BY rowid")));
    const auto events = readRows<AuditEvent>(rows);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].timestamp(), events[0].timestamp());
}
