/*
 * Builds a database that looks like years of work in a temporary directory, so that benchmarks can
 * read and change it at a realistic size. The constructor opens it, writes the cars, the clients,
 * the closed pairs and then the handovers without a return in one transaction, and closes it
 * again. One helper writes each protocol with its audit entries and seal as raw SQL. A benchmark
 * then calls open() for a database object of its own, which must not outlive the BenchData,
 * because the directory is removed with it.
 */
#include "BenchData.h"

#include <QStringList>

namespace welmora::bench {
namespace {

const QString kClient = QStringLiteral(
    "INSERT INTO clients (id, created_at, updated_at, full_name) VALUES (?, ?, ?, ?)");
const QString kVehicle = QStringLiteral(
    "INSERT INTO vehicles (id, created_at, updated_at, registration_number) VALUES (?, ?, ?, ?)");
const QString kProtocol = QStringLiteral(
    "INSERT INTO protocols (id, created_at, updated_at, vehicle_id, client_id, kind, status, "
    "document_number, related_protocol_id, mileage_km, expected_return_at, finalized_at) "
    "VALUES (?, ?, ?, ?, ?, ?, 'finalized', ?, ?, ?, ?, ?)");
const QString kAudit = QStringLiteral(
    "INSERT INTO audit_events (id, entity_type, entity_id, action, timestamp) "
    "VALUES (?, 'Protocol', ?, ?, ?)");
// Sequence 0 and 'GENESIS' are fixed here, so every generated seal is a first one and none refers
// to another protocol's seal.
const QString kSeal = QStringLiteral(
    "INSERT INTO protocol_seals (id, protocol_id, sequence, kind, prev_hash, payload_hash, "
    "node_hash, signature, device_public_key, timestamp, device_id) "
    "VALUES (?, ?, 0, 'seal', 'GENESIS', ?, ?, ?, ?, ?, ?)");

// A protocol is closed five minutes after it was opened; a handover and its
// return are ten minutes apart, and the pairs follow each other every twenty
// minutes, so that 50,000 pairs (100,000 protocols) from November 2023 end in
// autumn 2025, in the past like the data of a real workshop.
constexpr qint64 kClosedAfter = 5 * 60;
// In seconds from a pair's start: the handover opens at 0 and closes at 300, its return opens at
// 600 and closes at 900, and the next pair starts at 1200.
constexpr qint64 kReturnAfter = 10 * 60;
constexpr qint64 kPairEvery = 20 * 60;

void addProtocol(store::SqliteConnection& c, const QString& id, const QString& kind, int sequence,
                 qint64 at, const QString& vehicle, const QString& client,
                 const store::SqlValue& related)
{
    const QString prefix =
        kind == QLatin1String("issue") ? QStringLiteral("WYD") : QStringLiteral("ZWR");
    // A handover and its return share a sequence, and the prefix keeps their numbers apart:
    // sequence 7 gives WYD/2025/0007-0BE2C41A and ZWR/2025/0007-0BE2C41A. Four digits are the
    // least width, so 12345 is printed whole.
    const QString number =
        QStringLiteral("%1/2025/%2-0BE2C41A").arg(prefix).arg(sequence, 4, 10, QLatin1Char('0'));
    const qint64 closedAt = at + kClosedAfter;
    c.execute(kProtocol, {id, at, at, vehicle, client, kind, number, related,
                          qint64(1000 + sequence), at + 7 * 86400, closedAt});
    for (const char* action : {"finalized", "signed", "exported"}) {
        c.execute(kAudit, {id + QLatin1String(action), id, QString::fromLatin1(action), closedAt});
    }
    // Hashes, signature and key are repeated letters of a fixed length, not computed from the
    // protocol.
    const QString hash(64, QLatin1Char('a'));
    c.execute(kSeal, {id + QStringLiteral("-seal"), id, hash, hash, QString(88, QLatin1Char('A')),
                      QString(44, QLatin1Char('B')), closedAt, QStringLiteral("bench-device")});
}

}  // namespace

BenchData::BenchData(int openIssues, int pairs) : dataDir_(dir_.path())
{
    auto db = open();
    const qint64 start = 1'700'000'000;
    // A protocol takes five inserts, so 100,000 of them make 500,000; outside a transaction SQLite
    // would commit each one separately. The lambdas capture by reference, so the await has to stay
    // in this expression, while they and the locals still exist.
    test::await(db->transaction([&](store::Transaction& tx) -> QCoro::Task<void> {
        co_await tx.run<void>([&](store::SqliteConnection& c) {
            const int vehicles = 200;
            for (int v = 0; v < vehicles; ++v) {
                c.execute(kVehicle, {QStringLiteral("v%1").arg(v), start, start,
                                     QStringLiteral("WX %1").arg(10000 + v)});
                c.execute(kClient, {QStringLiteral("c%1").arg(v), start, start,
                                    QStringLiteral("Klient %1").arg(v)});
            }
            int sequence = 1;
            for (int i = 0; i < pairs; ++i, ++sequence) {
                const qint64 at = start + qint64(i) * kPairEvery;
                const QString vehicle = QStringLiteral("v%1").arg(i % vehicles);
                const QString client = QStringLiteral("c%1").arg(i % vehicles);
                const QString issue = QStringLiteral("i%1").arg(i);
                addProtocol(c, issue, QStringLiteral("issue"), sequence, at, vehicle, client, {});
                addProtocol(c, QStringLiteral("r%1").arg(i), QStringLiteral("return_"), sequence,
                            at + kReturnAfter, vehicle, client, issue);
            }
            // These continue the pairs' sequence and time slots: after 4,950 pairs, o0 gets
            // sequence 4951 and starts 4,950 slots after the start. They are closed too and count
            // as out only because no return names them. Other benchmarks open a return draft for
            // o0 by its id.
            for (int i = 0; i < openIssues; ++i, ++sequence) {
                const qint64 at = start + qint64(pairs + i) * kPairEvery;
                addProtocol(c, QStringLiteral("o%1").arg(i), QStringLiteral("issue"), sequence, at,
                            QStringLiteral("v%1").arg(i % vehicles),
                            QStringLiteral("c%1").arg(i % vehicles), {});
            }
        });
    }));
    test::await(db->close());
}

std::unique_ptr<store::AppDatabase> BenchData::open() const
{
    return std::make_unique<store::AppDatabase>(dataDir_);
}

}  // namespace welmora::bench
