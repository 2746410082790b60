#pragma once

#include "fleet/ui/FleetScreens.h"
#include "protocols/ui/ProtocolScreens.h"
#include "store/records/Companions.h"
#include "store/sql/RowWriter.h"
#include "support/PageFixture.h"

#include <QDir>

namespace welmora::test {

// The page fixture with the protocol screens wired in and short ways to put
// clients, vehicles and closed handovers in place through the repositories.
class WizardFixture : public PageFixture {
protected:
    WizardFixture()
    {
        services->setEntrances(std::make_unique<protocols::ProtocolScreens>(*services),
                               std::make_unique<fleet::FleetScreens>(*services));
    }

    store::Client addClient(const QString& name = QStringLiteral("Anna Nowak"))
    {
        return await(services->clients.create(name, QStringLiteral("600 100 200")));
    }

    store::Vehicle addVehicle(const QString& registration = QStringLiteral("WX 1234A"))
    {
        return await(services->vehicles.create(registration, QStringLiteral("Skoda"),
                                               QStringLiteral("Octavia")));
    }

    // A handover of a new client and vehicle, closed, with the mileage and
    // fuel level given.
    store::Protocol addClosedIssue(std::optional<qint64> mileage = 12500,
                                   const QString& registration = QStringLiteral("WX 1234A"),
                                   const QString& client = QStringLiteral("Anna Nowak"))
    {
        const store::Client c = addClient(client);
        const store::Vehicle v = addVehicle(registration);
        store::Protocol draft = await(services->protocols.createIssueDraft(c.id(), v.id()));
        store::DraftConditions conditions;
        conditions.mileageKm = mileage;
        conditions.fuelLevel = QStringLiteral("3/4");
        await(services->protocols.updateDraft(draft.id(), conditions));
        closeDirectly(draft.id());
        return await(services->protocols.getById(draft.id()));
    }

    // Marks a protocol closed in the table, as if the closing had run.
    void closeDirectly(const QString& id)
    {
        store::ProtocolsCompanion change;
        change.setStatus(store::ProtocolStatus::finalized).setFinalizedAt(clock->now());
        await(store::updateRows(*db, change, QStringLiteral("\"id\" = ?"), store::SqlArgs{id}));
    }

    store::Protocol storedProtocol(const QString& id)
    {
        return await(services->protocols.getById(id));
    }

    qint64 countRows(const QString& table)
    {
        return await(db->select(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table))
            .at(0)
            .integer(u"n");
    }

    // A file in the folder of protocol `id` for `year`, below the support directory.
    QString protocolFile(int year, const QString& id, const QString& name) const
    {
        return dir.filePath(QStringLiteral("photos/%1/%2/%3").arg(year).arg(id, name));
    }
};

}  // namespace welmora::test
