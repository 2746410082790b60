#pragma once

#include "store/records/Records.h"

#include <QAbstractListModel>
#include <QHash>

#include <vector>

namespace welmora::services {
class ProtocolParties;
}

namespace welmora::protocols {

// The protocols of a list, one row each, in the order given, with the client
// and vehicle of each from the list's shared `parties`. A row's parties are
// asked for the first time the row is read (painted), so a list of thousands
// fetches what has been in sight. A new list changes only the rows that differ:
// removed and added rows are removed and inserted, a changed record emits
// dataChanged for its row; arriving parties emit it for their row. A row's
// accessible text is what its tile shows (ProtocolParties::spokenLine).
class ProtocolListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        // The second line: the client ("…" while fetched, "—" when it failed),
        // "  ·  " and the time.
        DetailRole,
        // The vehicle's registration as the plate shows it; empty while none.
        PlateRole,
        IssueRole,
        DraftRole,
    };

    explicit ProtocolListModel(services::ProtocolParties& parties, QObject* parent = nullptr);

    // Rows from now on: only what differs from the rows before changes.
    // Only the records that differ are copied.
    void setProtocols(const std::vector<store::Protocol>& protocols);
    // Rows from now on, all of them anew (another filter: a new list).
    void resetProtocols(std::vector<store::Protocol> protocols);

    const std::vector<store::Protocol>& protocols() const { return rows_; }
    const store::Protocol& protocolAt(int row) const { return rows_[size_t(row)]; }
    // The row of a protocol id, -1 when it is not listed.
    int rowOf(const QString& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void onSettled(const QString& id);
    void onPartiesReset();
    // Removes and inserts rows until the ids follow `next`; false when the
    // rows kept are in another order (then the caller resets).
    bool applyRemovalsAndInsertions(const std::vector<store::Protocol>& next);

    services::ProtocolParties& parties_;
    std::vector<store::Protocol> rows_;
    // The row of each id, made when first asked after the rows moved.
    mutable QHash<QString, int> rowOfId_;
    mutable bool indexed_ = false;
};

}  // namespace welmora::protocols
