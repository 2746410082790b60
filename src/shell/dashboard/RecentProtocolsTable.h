#pragma once

#include "store/records/Records.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <vector>

class QKeyEvent;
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
//
// The lines are one Tab stop: Tab reaches the current line (the first, until
// the arrows moved on), the arrow keys, PageUp, PageDown, Home and End move
// the focus to another line, Enter or Space opens it. Each line is named for
// a screen reader with what it shows.
class RecentProtocolsTable : public QWidget {
    Q_OBJECT

public:
    RecentProtocolsTable(services::AppServices& services, services::ProtocolParties& parties,
                         QWidget* parent = nullptr);

    void setProtocols(const std::vector<store::Protocol>& list);
    // The line that Tab reaches; null while there are none.
    QWidget* currentLine() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Makes line `index` the one in the Tab order; `focus`: gives it the focus too.
    void makeCurrent(int index, bool focus);

    // The lines in the order shown.
    QList<RecentProtocolRow*> order_;
    QString currentId_;
    services::AppServices& services_;
    services::ProtocolParties& parties_;
    QVBoxLayout* rows_;
    // The line of each protocol shown, by id.
    QHash<QString, RecentProtocolRow*> lines_;
    // The item of each line in the column (the line in its entrance).
    QHash<QString, QWidget*> items_;
};

}  // namespace welmora::shell
