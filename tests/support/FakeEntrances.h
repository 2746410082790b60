#pragma once

#include "services/FleetEntrances.h"
#include "services/ProtocolEntrances.h"
#include "services/ProtocolParties.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <QString>
#include <QStringList>

namespace welmora::test {

// The protocol screens as a log of what was asked: "issue", "issue v1",
// "return p1", "choose", "details p1", "pdf /path", "label v1". Each
// completes at once.
// A list of protocols is a column of plain buttons named "protocolTile"
// showing the numbers; the ids of the tiles shown are in `tiles`.
class FakeProtocolList final : public QWidget, public services::ProtocolList {
public:
    FakeProtocolList(QStringList& tiles, QWidget* parent) : QWidget(parent), tiles_(tiles)
    {
        new QVBoxLayout(this);
    }

    QWidget* widget() override { return this; }
    void setProtocols(std::vector<store::Protocol> protocols) override
    {
        while (QLayoutItem* item = layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const store::Protocol& protocol : protocols) {
            tiles_.removeAll(protocol.id());
            tiles_ << protocol.id();
            auto* tile = new QPushButton(protocol.documentNumber(), this);
            tile->setObjectName(QStringLiteral("protocolTile"));
            layout()->addWidget(tile);
        }
    }

private:
    QStringList& tiles_;
};

class RecordingProtocolEntrances final : public services::ProtocolEntrances {
public:
    QStringList calls;
    QStringList tiles;

    QCoro::Task<void> openIssueWizard(QWidget*, std::optional<QString> presetVehicleId) override
    {
        calls << (presetVehicleId ? QStringLiteral("issue ") + *presetVehicleId
                                  : QStringLiteral("issue"));
        co_return;
    }
    QCoro::Task<void> openReturnWizard(QWidget*, QString issueProtocolId) override
    {
        calls << QStringLiteral("return ") + issueProtocolId;
        co_return;
    }
    QCoro::Task<void> chooseIssueForReturn(QWidget*) override
    {
        calls << QStringLiteral("choose");
        co_return;
    }
    QCoro::Task<void> openProtocolDetails(QWidget*, QString protocolId) override
    {
        calls << QStringLiteral("details ") + protocolId;
        co_return;
    }
    QCoro::Task<void> openPdf(QWidget*, QString path) override
    {
        calls << QStringLiteral("pdf ") + path;
        co_return;
    }
    QCoro::Task<void> printVehicleQrLabel(QWidget*, store::Vehicle vehicle) override
    {
        calls << QStringLiteral("label ") + vehicle.id();
        co_return;
    }
    services::ProtocolList* createProtocolList(services::ProtocolParties&, QWidget* parent) override
    {
        return new FakeProtocolList(tiles, parent);
    }
};

// The fleet screens as a log: "newVehicle", "newClient", "vehicle v1". The
// dialogs complete at once without a record.
class RecordingFleetEntrances final : public services::FleetEntrances {
public:
    QStringList calls;

    QCoro::Task<std::optional<store::Vehicle>> showNewVehicleDialog(QWidget*) override
    {
        calls << QStringLiteral("newVehicle");
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<store::Client>> showNewClientDialog(QWidget*) override
    {
        calls << QStringLiteral("newClient");
        co_return std::nullopt;
    }
    QCoro::Task<void> openVehicleDetails(QWidget*, QString vehicleId) override
    {
        calls << QStringLiteral("vehicle ") + vehicleId;
        co_return;
    }
};

}  // namespace welmora::test
