/*
 * Supplies the list's rows by joining each stored protocol with the client and vehicle that
 * parties_ fetches for it. Reading a role that needs them calls request(), which answers at once
 * with whatever state the fetch is in. When parties_ later reports an id as settled, the matching
 * row emits dataChanged, and the view reads those roles again. A cleared report does the same for
 * all rows.
 */
#include "protocols/ui/ProtocolListModel.h"

#include "protocols/core/ProtocolListRules.h"
#include "services/ProtocolParties.h"

namespace welmora::protocols {

ProtocolListModel::ProtocolListModel(services::ProtocolParties& parties, QObject* parent)
    : RowListModel(parent), parties_(parties)
{
    connect(&parties_, &services::ProtocolParties::settled, this, &ProtocolListModel::onSettled);
    connect(&parties_, &services::ProtocolParties::cleared, this,
            &ProtocolListModel::onPartiesReset);
}

QVariant ProtocolListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const store::Protocol& protocol = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return protocol.documentNumber();
    case Qt::AccessibleTextRole:
        return services::ProtocolParties::spokenLine(protocol, parties_.request(protocol));
    case IdRole:
        return protocol.id();
    case IssueRole:
        return protocol.kind() == store::ProtocolKind::issue;
    case DraftRole:
        return protocol.status() == store::ProtocolStatus::draft;
    case DetailRole: {
        using State = services::ProtocolParties::Fetch::State;
        const services::ProtocolParties::Fetch fetch = parties_.request(protocol);
        // A state that is neither pending nor failed counts as ready, with an empty name if no
        // client came with it.
        const PartiesLook look = fetch.state == State::pending  ? PartiesLook::pending
                                 : fetch.state == State::failed ? PartiesLook::failed
                                                                : PartiesLook::ready;
        return tileDetailLine(
            tileClientText(look, fetch.client ? fetch.client->fullName() : QString()), protocol);
    }
    case PlateRole: {
        const services::ProtocolParties::Fetch fetch = parties_.request(protocol);
        // The fetch state is not looked at here: pending and failed both give an empty plate until
        // a vehicle is present.
        return fetch.vehicle ? fetch.vehicle->registrationNumber().trimmed().toUpper() : QString();
    }
    default:
        return {};
    }
}

void ProtocolListModel::onSettled(const QString& id)
{
    const int row = rowOf(id);
    // The row is negative when the protocol has left the list while its parties were being
    // fetched.
    if (row >= 0) {
        emit dataChanged(index(row), index(row), {DetailRole, PlateRole, Qt::AccessibleTextRole});
    }
}

void ProtocolListModel::onPartiesReset()
{
    // Without rows the last index would be rowCount() - 1 = -1, which is no valid range.
    if (rowCount() > 0) {
        emit dataChanged(index(0), index(rowCount() - 1),
                         {DetailRole, PlateRole, Qt::AccessibleTextRole});
    }
}

}  // namespace welmora::protocols
