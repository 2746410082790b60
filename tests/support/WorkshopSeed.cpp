/*
 * Fills a test database with workshop data in two ways. Short lists of protocols and reservations
 * are written row by row through companion records, with optional columns set just where the seed
 * has a value. The large register goes through plain SQL inside one transaction, with ids, numbers
 * and times computed from the row index. The calls wait for their writes, so the rows are there
 * when they return.
 */
#include "support/WorkshopSeed.h"

#include "store/records/Companions.h"
#include "store/schema/AppDatabase.h"
#include "store/sql/RowWriter.h"
#include "store/sql/SqliteConnection.h"
#include "support/Await.h"

namespace welmora::test {

void seedProtocols(store::AppDatabase& db, std::span<const SeedProtocol> protocols,
                   std::optional<qint64> mileageKm)
{
    // Issues and returns share this counter: issue, return, issue gives WYD/2026/0001,
    // ZWR/2026/0002, WYD/2026/0003. It restarts on each call, so a second call can repeat document
    // numbers.
    int number = 0;
    for (const SeedProtocol& p : protocols) {
        ++number;
        // The year is fixed text and does not follow `p.created`.
        const QString prefix = p.kind == store::ProtocolKind::issue ? "WYD/2026/" : "ZWR/2026/";
        auto row = store::ProtocolsCompanion::insert(
            p.id, p.created, p.created, p.vehicle, p.client, p.kind,
            prefix + QStringLiteral("%1-5F3A09C2").arg(number, 4, 10, QLatin1Char('0')));
        row.setStatus(p.status);
        if (mileageKm) {
            row.setMileageKm(*mileageKm);
        }
        if (p.status == store::ProtocolStatus::finalized) {
            row.setFinalizedAt(p.created.addSecs(1500));
        }
        if (p.expectedReturn) {
            row.setExpectedReturnAt(*p.expectedReturn);
        }
        if (p.related) {
            row.setRelatedProtocolId(QString::fromLatin1(p.related));
        }
        // Rows are written one at a time in list order, so an issue listed before its return is
        // already stored. A failure leaves the earlier rows in place.
        await(store::insertRow(db, row));
    }
}

namespace {

QCoro::Task<void> writeRegister(store::Transaction& tx, int count, qint64 first)
{
    // Both loops run in one callback on the connection, which avoids a separate awaited call for
    // each row.
    co_await tx.run<void>([count, first](store::SqliteConnection& c) {
        // Writes 20 vehicles and 20 clients whatever `count` is, so each `i % 20` below finds its
        // pair.
        for (int v = 0; v < 20; ++v) {
            c.execute(QStringLiteral("INSERT INTO vehicles (id, created_at, updated_at, "
                                     "registration_number) VALUES (?, ?, ?, ?)"),
                      {QStringLiteral("v%1").arg(v), first, first,
                       QStringLiteral("WX 100%1").arg(v, 2, 10, QLatin1Char('0'))});
            c.execute(
                QStringLiteral("INSERT INTO clients (id, created_at, updated_at, full_name) "
                               "VALUES (?, ?, ?, ?)"),
                {QStringLiteral("c%1").arg(v), first, first, QStringLiteral("Klient %1").arg(v)});
        }
        for (int i = 0; i < count; ++i) {
            // As 20 is even, a vehicle keeps to one kind: v0 gets p0, p20 and p40, all issues,
            // while v1 gets p1 and p21, both returns.
            const bool issue = i % 2 == 0;
            // Widened before multiplying, so a large index can't overflow an int. Row 3 is made
            // 1800 seconds after `first`.
            const qint64 at = first + qint64(i) * 600;
            // Plain SQL has to spell the stored texts itself, including the underscore in
            // "return_". Numbers start at zero here: row 0 is WYD/2026/00000 and row 7 is
            // ZWR/2026/00007.
            c.execute(
                QStringLiteral("INSERT INTO protocols (id, created_at, updated_at, vehicle_id, "
                               "client_id, kind, status, document_number, finalized_at) "
                               "VALUES (?, ?, ?, ?, ?, ?, 'finalized', ?, ?)"),
                {QStringLiteral("p%1").arg(i), at, at, QStringLiteral("v%1").arg(i % 20),
                 QStringLiteral("c%1").arg(i % 20),
                 issue ? QStringLiteral("issue") : QStringLiteral("return_"),
                 QStringLiteral("%1/2026/%2")
                     .arg(issue ? "WYD" : "ZWR")
                     .arg(i, 5, 10, QLatin1Char('0')),
                 at + 300});
        }
    });
}

}  // namespace

void seedRegister(store::AppDatabase& db, int count, const store::DateTime& first)
{
    const qint64 seconds = first.secsSinceEpoch();
    // The values are passed on by copy, so the coroutine doesn't depend on the lambda's captures
    // after its first suspension.
    await(db.transaction(
        [count, seconds](store::Transaction& tx) { return writeRegister(tx, count, seconds); }));
}

void seedReservations(store::AppDatabase& db, std::span<const SeedReservation> reservations,
                      const store::DateTime& madeAt)
{
    // Start and end are stored as given, without checking their order or overlap with other
    // reservations.
    for (const SeedReservation& r : reservations) {
        store::ReservationsCompanion row;
        row.setId(r.id).setCreatedAt(madeAt).setUpdatedAt(madeAt).setVehicleId(r.vehicle);
        row.setKind(r.kind).setStartAt(r.start).setEndAt(r.end).setTitle(
            QString::fromUtf8(r.title));
        row.setStatus(store::ReservationStatus::planned).setClientId(r.client);
        await(store::insertRow(db, row));
    }
}

}  // namespace welmora::test
