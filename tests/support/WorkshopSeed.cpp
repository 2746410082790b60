#include "support/WorkshopSeed.h"

#include "store/records/Companions.h"
#include "store/schema/AppDatabase.h"
#include "store/sql/RowWriter.h"
#include "support/Await.h"

namespace welmora::test {

void seedProtocols(store::AppDatabase& db, std::span<const SeedProtocol> protocols,
                   std::optional<qint64> mileageKm)
{
    int number = 0;
    for (const SeedProtocol& p : protocols) {
        ++number;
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
        await(store::insertRow(db, row));
    }
}

void seedReservations(store::AppDatabase& db, std::span<const SeedReservation> reservations,
                      const store::DateTime& madeAt)
{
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
