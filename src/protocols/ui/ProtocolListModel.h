#pragma once

#include "store/records/Records.h"
#include "views/widgets/RowListModel.h"

#include <vector>

namespace welmora::services {
class ProtocolParties;
}

namespace welmora::protocols {

// The protocols of a list, one row each, in the order given, with the client
// and vehicle of each from the list's shared `parties`. A row's parties are
// asked for the first time the row is read (painted), so a list of thousands
// fetches what has been in sight. A new list (`setRows`) changes only the rows
// that differ (views::RowListModel); arriving parties emit dataChanged for
// their row. A row's accessible text is what its tile shows
// (ProtocolParties::spokenLine).
class ProtocolListModel : public views::RowListModel<store::Protocol> {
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

    QVariant data(const QModelIndex& index, int role) const override;

protected:
    const QString& idOf(const store::Protocol& protocol) const override { return protocol.id(); }

private:
    void onSettled(const QString& id);
    void onPartiesReset();

    services::ProtocolParties& parties_;
};

}  // namespace welmora::protocols
