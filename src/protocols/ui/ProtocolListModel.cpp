#include "protocols/ui/ProtocolListModel.h"

#include "protocols/core/ProtocolListRules.h"
#include "services/ProtocolParties.h"

#include <QSet>

namespace welmora::protocols {

ProtocolListModel::ProtocolListModel(services::ProtocolParties& parties, QObject* parent)
    : QAbstractListModel(parent), parties_(parties)
{
    connect(&parties_, &services::ProtocolParties::settled, this, &ProtocolListModel::onSettled);
    connect(&parties_, &services::ProtocolParties::cleared, this,
            &ProtocolListModel::onPartiesReset);
}

int ProtocolListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ProtocolListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size())) {
        return {};
    }
    const store::Protocol& protocol = rows_[size_t(index.row())];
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
        const PartiesLook look = fetch.state == State::pending  ? PartiesLook::pending
                                 : fetch.state == State::failed ? PartiesLook::failed
                                                                : PartiesLook::ready;
        return tileDetailLine(
            tileClientText(look, fetch.client ? fetch.client->fullName() : QString()), protocol);
    }
    case PlateRole: {
        const services::ProtocolParties::Fetch fetch = parties_.request(protocol);
        return fetch.vehicle ? fetch.vehicle->registrationNumber().trimmed().toUpper() : QString();
    }
    default:
        return {};
    }
}

int ProtocolListModel::rowOf(const QString& id) const
{
    // Made again only after rows were inserted or removed: a list that only
    // changes records keeps it.
    if (!indexed_) {
        rowOfId_.clear();
        rowOfId_.reserve(qsizetype(rows_.size()));
        for (size_t i = 0; i < rows_.size(); ++i) {
            rowOfId_.insert(rows_[i].id(), int(i));
        }
        indexed_ = true;
    }
    return rowOfId_.value(id, -1);
}

void ProtocolListModel::resetProtocols(std::vector<store::Protocol> protocols)
{
    beginResetModel();
    rows_ = std::move(protocols);
    indexed_ = false;
    endResetModel();
}

void ProtocolListModel::setProtocols(const std::vector<store::Protocol>& protocols)
{
    if (!applyRemovalsAndInsertions(protocols)) {
        resetProtocols(protocols);
        return;
    }
    // The same ids in the same order now: tell the rows whose record changed.
    int first = -1;
    for (size_t i = 0; i <= rows_.size(); ++i) {
        const bool changed = i < rows_.size() && !(rows_[i] == protocols[i]);
        if (changed) {
            rows_[i] = protocols[i];
            if (first < 0) {
                first = int(i);
            }
            continue;
        }
        if (first >= 0) {
            emit dataChanged(index(first), index(int(i) - 1));
            first = -1;
        }
    }
}

bool ProtocolListModel::applyRemovalsAndInsertions(const std::vector<store::Protocol>& next)
{
    // The usual change (one record written): the same ids in the same order.
    if (next.size() == rows_.size()) {
        bool same = true;
        for (size_t i = 0; i < next.size() && same; ++i) {
            // A record kept from the previous list shares its fields with
            // the row's, so its id is the very same string.
            const QString& id = next[i].id();
            const QString& held = rows_[i].id();
            same = &id == &held || id == held;
        }
        if (same) {
            return true;
        }
    }
    QSet<QString> nextIds;
    nextIds.reserve(qsizetype(next.size()));
    for (const store::Protocol& p : next) {
        nextIds.insert(p.id());
    }
    // Removals, from the end, a run of neighbours at a time.
    for (int i = int(rows_.size()) - 1; i >= 0;) {
        if (nextIds.contains(rows_[size_t(i)].id())) {
            --i;
            continue;
        }
        const int last = i;
        while (i >= 0 && !nextIds.contains(rows_[size_t(i)].id())) {
            --i;
        }
        indexed_ = false;
        beginRemoveRows({}, i + 1, last);
        rows_.erase(rows_.begin() + (i + 1), rows_.begin() + last + 1);
        endRemoveRows();
    }
    QSet<QString> kept;
    kept.reserve(qsizetype(rows_.size()));
    for (const store::Protocol& p : rows_) {
        kept.insert(p.id());
    }
    // Insertions: every new id goes where the new list has it.
    size_t at = 0;
    for (size_t j = 0; j < next.size();) {
        if (at < rows_.size() && rows_[at].id() == next[j].id()) {
            ++at;
            ++j;
            continue;
        }
        if (kept.contains(next[j].id())) {
            return false;  // a kept row has moved
        }
        size_t end = j;
        while (end < next.size() && !kept.contains(next[end].id()) &&
               !(at < rows_.size() && rows_[at].id() == next[end].id())) {
            ++end;
        }
        indexed_ = false;
        beginInsertRows({}, int(at), int(at + (end - j)) - 1);
        rows_.insert(rows_.begin() + qsizetype(at), next.begin() + qsizetype(j),
                     next.begin() + qsizetype(end));
        endInsertRows();
        at += end - j;
        j = end;
    }
    return rows_.size() == next.size();
}

void ProtocolListModel::onSettled(const QString& id)
{
    const int row = rowOf(id);
    if (row >= 0) {
        emit dataChanged(index(row), index(row), {DetailRole, PlateRole, Qt::AccessibleTextRole});
    }
}

void ProtocolListModel::onPartiesReset()
{
    if (!rows_.empty()) {
        emit dataChanged(index(0), index(int(rows_.size()) - 1),
                         {DetailRole, PlateRole, Qt::AccessibleTextRole});
    }
}

}  // namespace welmora::protocols
