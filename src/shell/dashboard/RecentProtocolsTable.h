#pragma once

#include "store/records/Records.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace welmora::services {
class AppServices;
class ProtocolParties;
}  // namespace welmora::services

namespace welmora::shell {

class RecentProtocolRow;

// The newest protocols under a header row; a click opens a protocol. A new
// list changes the lines that differ: a line of a protocol already shown is
// kept and shows the record anew, a new one is made, a gone one deleted.
class RecentProtocolsTable : public QWidget {
    Q_OBJECT

public:
    RecentProtocolsTable(services::AppServices& services, services::ProtocolParties& parties,
                         QWidget* parent = nullptr);

    void setProtocols(const std::vector<store::Protocol>& list);

private:
    services::AppServices& services_;
    services::ProtocolParties& parties_;
    QVBoxLayout* rows_;
    // The line of each protocol shown, by id.
    QHash<QString, RecentProtocolRow*> lines_;
    // The item of each line in the column (the line in its entrance).
    QHash<QString, QWidget*> items_;
};

}  // namespace welmora::shell
