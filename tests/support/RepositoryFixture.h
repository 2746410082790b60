#pragma once

#include "store/schema/AppDatabase.h"
#include "store/platform/Clock.h"
#include "store/records/Companions.h"
#include "store/records/Domain.h"
#include "store/records/Records.h"
#include "store/sql/RowWriter.h"
#include "support/Await.h"
#include "support/TempDir.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace welmora::test {

// A real database in a fresh support directory, a clock that stands still,
// and short ways to put parent rows in place.
struct RepositoryFixture {
    TempDataDir dir;
    store::AppDatabase db{dir.dataDir()};
    store::ManualClock clock{store::DateTime::utcTime(2026, 3, 14, 10, 0, 0)};

    void addClient(const QString& id, const QString& name = QStringLiteral("Anna Nowak"))
    {
        const auto t = clock.now();
        await(store::insertRow(db, store::ClientsCompanion::insert(id, t, t, name)));
    }

    void addVehicle(const QString& id, const QString& registration)
    {
        const auto t = clock.now();
        await(store::insertRow(db, store::VehiclesCompanion::insert(id, t, t, registration)));
    }

    void addProtocol(const QString& id, const QString& clientId, const QString& vehicleId,
                     store::ProtocolStatus status = store::ProtocolStatus::draft)
    {
        const auto t = clock.now();
        auto row = store::ProtocolsCompanion::insert(
            id, t, t, vehicleId, clientId, store::ProtocolKind::issue, QStringLiteral("WYD/") + id);
        row.setStatus(status);
        await(store::insertRow(db, row));
    }

    // A draft protocol p1 of client c1 and vehicle v1.
    void addDraft(const QString& id = QStringLiteral("p1"))
    {
        addClient(QStringLiteral("c1"));
        addVehicle(QStringLiteral("v1"), QStringLiteral("WX 1"));
        addProtocol(id, QStringLiteral("c1"), QStringLiteral("v1"));
    }

    void finalize(const QString& protocolId)
    {
        store::ProtocolsCompanion change;
        change.setStatus(store::ProtocolStatus::finalized).setFinalizedAt(clock.now());
        await(store::updateRows(db, change, QStringLiteral("\"id\" = ?"),
                                store::SqlArgs{protocolId}));
    }

    qint64 count(const QString& table)
    {
        const auto rows = await(db.select(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table));
        return rows.at(0).integer(u"n");
    }

    template <class R>
    std::vector<R> all()
    {
        const auto rows = await(db.select(QStringLiteral("SELECT * FROM ") + R::table().sqlName +
                                          QStringLiteral(" ORDER BY rowid")));
        return store::readRows<R>(rows);
    }

    // The stored instant of the fixture's "now", as records read it back.
    store::DateTime storedNow() const
    {
        return store::DateTime::fromSecsSinceEpoch(clock.now().secsSinceEpoch());
    }
};

// The message of the DomainValidationException that the task ends with, or
// none when it completes.
template <class T>
std::optional<QString> refusalOf(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const store::DomainValidationException& e) {
        return e.message();
    }
    return std::nullopt;
}

}  // namespace welmora::test
