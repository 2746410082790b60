#include "store/repositories/OpenHandovers.h"

#include "store/sql/SqliteConnection.h"

#include <QSet>

#include <algorithm>

namespace welmora::store {
namespace {

const QString kProtocolsTable = QStringLiteral("protocols");

// The open handovers: closed, live handovers that no live return names.
const QString kOpenCondition = QStringLiteral(
    "p.is_deleted = 0 AND p.kind = 'issue' AND p.status = 'finalized' "
    "AND NOT EXISTS (SELECT 1 FROM main.protocols AS r WHERE r.related_protocol_id = p.id "
    "AND r.is_deleted = 0 AND r.kind = 'return_')");
// They are kept by rowid in a table of the connection's own temporary
// database, filled once and then kept up to date by temporary triggers on
// every write to `protocols`; so a read costs what the open handovers cost,
// not what all protocols cost, and the stored file holds none of it. A row's
// openness depends only on itself and on the returns that name it, so each
// trigger weighs again the row written and the handovers that its old and
// new related id name.
const QString kOpenSetExists = QStringLiteral(
    "SELECT 1 FROM temp.sqlite_master WHERE type = 'table' AND name = 'open_handovers'");
QString openSetRecount(const QString& rowids, const QString& relatedIds)
{
    return QStringLiteral(
               "DELETE FROM open_handovers WHERE pid IN (%1) OR pid IN "
               "(SELECT rowid FROM main.protocols WHERE id IN (%2)); "
               "INSERT OR IGNORE INTO open_handovers SELECT p.rowid FROM main.protocols "
               "AS p WHERE (p.rowid IN (%1) OR p.id IN (%2)) AND ")
               .arg(rowids, relatedIds) +
           kOpenCondition + QStringLiteral(";");
}
QString openSetScript()
{
    return QStringLiteral(
               "CREATE TEMP TABLE open_handovers (pid INTEGER PRIMARY KEY); "
               "INSERT INTO open_handovers SELECT p.rowid FROM main.protocols AS p "
               "WHERE ") +
           kOpenCondition +
           QStringLiteral(
               "; CREATE TEMP TRIGGER open_handovers_insert AFTER INSERT ON "
               "main.protocols BEGIN ") +
           openSetRecount(QStringLiteral("NEW.rowid"), QStringLiteral("NEW.related_protocol_id")) +
           QStringLiteral(
               " END; CREATE TEMP TRIGGER open_handovers_update AFTER UPDATE ON "
               "main.protocols BEGIN ") +
           openSetRecount(QStringLiteral("OLD.rowid, NEW.rowid"),
                          QStringLiteral("OLD.related_protocol_id, NEW.related_protocol_id")) +
           QStringLiteral(
               " END; CREATE TEMP TRIGGER open_handovers_delete AFTER DELETE ON "
               "main.protocols BEGIN ") +
           openSetRecount(QStringLiteral("OLD.rowid"), QStringLiteral("OLD.related_protocol_id")) +
           QStringLiteral(" END;");
}
const QString kSelectOpenKeys = QStringLiteral("SELECT pid FROM temp.open_handovers ORDER BY pid");
const QString kSelectOpenHandovers = QStringLiteral(
    "SELECT p.* FROM temp.open_handovers AS o JOIN main.protocols AS p ON p.rowid = o.pid "
    "ORDER BY o.pid");

// The moment a handover was closed, or created when it has no closing time.
const DateTime& closingMoment(const Protocol& protocol)
{
    return protocol.finalizedAt() ? *protocol.finalizedAt() : protocol.createdAt();
}

template <class T>
int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

std::vector<Protocol> sortOpenHandovers(std::vector<Protocol> open)
{
    std::sort(open.begin(), open.end(),
              [](const Protocol& a, const Protocol& b) { return compareOpenHandovers(a, b) < 0; });
    return open;
}

}  // namespace

int compareOpenHandovers(const Protocol& a, const Protocol& b)
{
    const auto& dueA = a.expectedReturnAt();
    const auto& dueB = b.expectedReturnAt();
    if (dueA && dueB) {
        if (const int byDue = threeWay(dueA->microsSinceEpoch(), dueB->microsSinceEpoch())) {
            return byDue;
        }
    } else if (dueA || dueB) {
        return dueA ? -1 : 1;
    }
    if (const int byClosing =
            threeWay(closingMoment(b).microsSinceEpoch(), closingMoment(a).microsSinceEpoch())) {
        return byClosing;
    }
    return threeWay(a.id(), b.id());
}

std::vector<Protocol> selectOpenHandovers(const std::vector<Protocol>& live)
{
    QSet<QString> returned;
    for (const Protocol& protocol : live) {
        if (!protocol.isDeleted() && protocol.kind() == ProtocolKind::return_ &&
            protocol.relatedProtocolId()) {
            returned.insert(*protocol.relatedProtocolId());
        }
    }
    std::vector<Protocol> open;
    for (const Protocol& protocol : live) {
        if (!protocol.isDeleted() && protocol.kind() == ProtocolKind::issue &&
            protocol.status() == ProtocolStatus::finalized && !returned.contains(protocol.id())) {
            open.push_back(protocol);
        }
    }
    return sortOpenHandovers(std::move(open));
}

void ensureOpenSet(SqliteConnection& c)
{
    if (!c.query(kOpenSetExists).empty()) {
        return;
    }
    c.executeScript(QStringLiteral("SAVEPOINT open_handovers"));
    try {
        c.executeScript(openSetScript());
        c.executeScript(QStringLiteral("RELEASE open_handovers"));
    } catch (...) {
        try {
            c.executeScript(QStringLiteral("ROLLBACK TO open_handovers; RELEASE open_handovers"));
        } catch (...) {
            // The first error is the one to report.
        }
        throw;
    }
}

ChangedRowsList<Protocol>::Queries openHandoverQueries()
{
    return {kProtocolsTable,
            kSelectOpenKeys,
            kSelectOpenHandovers,
            {},
            [](const Protocol& a, const Protocol& b) {
                return compareOpenHandovers(a, b) < 0;
            }};
}

}  // namespace welmora::store
