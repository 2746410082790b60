// The making and the reads of ProtocolRepository: the watched lists, the open handovers, one
// protocol with its parties and amendments.
#include "store/repositories/ProtocolRepository.h"

#include "store/records/ChangedRows.h"
#include "store/records/StreamRowsAgain.h"
#include "store/repositories/OpenHandovers.h"
#include "store/sql/Database.h"
#include "store/sql/RecordQueries.h"
#include "store/sql/SingleRow.h"
#include "store/sql/SqliteConnection.h"

namespace welmora::store {
namespace {

const QString kProtocolsTable = QStringLiteral("protocols");

// Equal creation times come back in the order the rows were written, newest first.
// The whole live list walks the index of live protocols by creation time
// (AppDatabase::indexStatements) instead of sorting every row.
const QString kNewestFirst = QStringLiteral(" ORDER BY created_at DESC, rowid DESC");
// The same order for a few rows of one client or vehicle: the unary plus keeps
// that index out of it (walking it would visit every live protocol to find
// them), so these stay a scan and a sort of the few found.
const QString kFewNewestFirst = QStringLiteral(" ORDER BY +created_at DESC, rowid DESC");
const QString kSelectLive = QStringLiteral("SELECT * FROM protocols WHERE is_deleted = 0");
const QString kSelectAll = kSelectLive + kNewestFirst;
const QString kSelectForClient =
    kSelectLive + QStringLiteral(" AND client_id = ?") + kFewNewestFirst;
const QString kSelectForVehicle =
    kSelectLive + QStringLiteral(" AND vehicle_id = ?") + kFewNewestFirst;
const QString kSelectRecent = kSelectAll + QStringLiteral(" LIMIT ?");
// The rowids of the whole live list in its order, from the same index without
// reading a row: how a refresh learns which rows the list holds now.
const QString kSelectAllKeys =
    QStringLiteral("SELECT rowid FROM protocols WHERE is_deleted = 0") + kNewestFirst;
const QString kSelectClient = QStringLiteral("SELECT * FROM clients WHERE id = ?");
const QString kSelectVehicle = QStringLiteral("SELECT * FROM vehicles WHERE id = ?");
const QString kSelectAmendments = QStringLiteral(
    "SELECT * FROM amendments WHERE original_protocol_id = ? ORDER BY created_at ASC, rowid ASC");

QString missingProtocol(const QString& id)
{
    return QStringLiteral("Protokół ") + id + QStringLiteral(" nie istnieje.");
}

QString idKey(const QString& id)
{
    return QStringLiteral("id = ") + id;
}

}  // namespace

// The open handovers as getOpenHandovers read them last; only on the worker.
struct ProtocolRepository::OpenHandovers {
    ChangedRowsList<Protocol> list{openHandoverQueries()};
    std::shared_ptr<const std::vector<Protocol>> value;
};

ProtocolRepository::ProtocolRepository(Database& db, const Clock& clock, DeviceIdentity& identity,
                                       SealChainService& seals, FirstProtocolMarker& marker,
                                       DataDir dataDir)
    : db_(db),
      clock_(clock),
      identity_(identity),
      seals_(seals),
      marker_(marker),
      dataDir_(std::move(dataDir)),
      audit_(db, clock),
      openHandovers_(std::make_shared<OpenHandovers>())
{
}

Watch<std::vector<Protocol>>* ProtocolRepository::watchLive(QObject* owner, QString sql,
                                                            SqlArgs args)
{
    // The mapper runs on the database worker: rows to records, nothing else.
    return new Watch<std::vector<Protocol>>(db_, std::move(sql), std::move(args), {kProtocolsTable},
                                            &streamRowsAgain<Protocol>, owner);
}

Watch<std::vector<Protocol>>* ProtocolRepository::watchChangedRows(
    QObject* owner, ChangedRowsList<Protocol>::Queries queries,
    std::function<void(SqliteConnection&)> prepare)
{
    // Runs on the database worker: it reads rows and keeps their rowids, nothing else.
    auto list = std::make_shared<ChangedRowsList<Protocol>>(queries);
    return new Watch<std::vector<Protocol>>(
        db_, queries.rows, {kProtocolsTable},
        [list, prepare = std::move(prepare)](SqliteConnection& c,
                                             const std::vector<Protocol>* previous) {
            if (prepare) {
                prepare(c);
            }
            return list->refresh(c, previous);
        },
        owner);
}

Watch<std::vector<Protocol>>* ProtocolRepository::watchAll(QObject* owner)
{
    // 100,000 protocols are read whole once; after a change only the rows
    // that changed are. A row stays at its place while it is live and keeps
    // its creation time (the list's order is that and the rowid), so an
    // edit of a draft reads that row and not the list's rowids.
    ChangedRowsList<Protocol>::Queries queries{kProtocolsTable, kSelectAllKeys, kSelectAll, {}, {}};
    queries.keepsPlace = [](const Protocol& before, const Protocol& now) {
        return !now.isDeleted() && now.createdAt() == before.createdAt();
    };
    return watchChangedRows(owner, std::move(queries), {});
}

Watch<std::vector<Protocol>>* ProtocolRepository::watchForClient(QObject* owner,
                                                                 const QString& clientId)
{
    return watchLive(owner, kSelectForClient, SqlArgs{clientId});
}

Watch<std::vector<Protocol>>* ProtocolRepository::watchForVehicle(QObject* owner,
                                                                  const QString& vehicleId)
{
    return watchLive(owner, kSelectForVehicle, SqlArgs{vehicleId});
}

Watch<std::vector<Protocol>>* ProtocolRepository::watchRecent(QObject* owner)
{
    return watchLive(owner, kSelectRecent, SqlArgs{qint64(kRecentLimit)});
}

Watch<std::vector<Protocol>>* ProtocolRepository::watchOpenHandovers(QObject* owner)
{
    return watchChangedRows(owner, openHandoverQueries(), &ensureOpenSet);
}

QCoro::Task<std::vector<Protocol>> ProtocolRepository::getOpenHandovers()
{
    std::shared_ptr<OpenHandovers> kept = openHandovers_;
    std::function<std::vector<Protocol>(SqliteConnection&)> read =
        [kept](SqliteConnection& c) -> std::vector<Protocol> {
        ensureOpenSet(c);
        std::optional<std::vector<Protocol>> fresh = kept->list.refresh(c, kept->value.get());
        if (fresh) {
            kept->value = std::make_shared<const std::vector<Protocol>>(std::move(*fresh));
        }
        return *kept->value;
    };
    std::vector<Protocol> open = co_await db_.run(std::move(read), openHandoverQueries().rows);
    co_return open;
}

QCoro::Task<Protocol> ProtocolRepository::getById(QString id)
{
    Protocol protocol = co_await requireById<Protocol>(db_, id, missingProtocol(id));
    co_return protocol;
}

QCoro::Task<SqlRow> ProtocolRepository::getStoredRow(QString id)
{
    std::optional<SqlRow> row = co_await findRowById(db_, kProtocolsTable, id);
    if (!row) {
        throw DomainValidationException(missingProtocol(id));
    }
    co_return std::move(*row);
}

QCoro::Task<std::pair<Client, Vehicle>> ProtocolRepository::getClientAndVehicle(Protocol protocol)
{
    SqlArgs clientArgs{protocol.clientId()};
    const SqlRows clients = co_await db_.select(kSelectClient, clientArgs);
    SqlArgs vehicleArgs{protocol.vehicleId()};
    const SqlRows vehicles = co_await db_.select(kSelectVehicle, vehicleArgs);
    Client client =
        readRow<Client>(singleRow(clients, QStringLiteral("clients"), idKey(protocol.clientId())));
    Vehicle vehicle = readRow<Vehicle>(
        singleRow(vehicles, QStringLiteral("vehicles"), idKey(protocol.vehicleId())));
    co_return std::pair<Client, Vehicle>(std::move(client), std::move(vehicle));
}

QCoro::Task<std::vector<Amendment>> ProtocolRepository::getAmendments(QString protocolId)
{
    SqlArgs args{protocolId};
    const SqlRows rows = co_await db_.select(kSelectAmendments, args);
    co_return readRows<Amendment>(rows);
}

QCoro::Task<IntegrityReport> ProtocolRepository::integrityStatus(QString protocolId)
{
    IntegrityReport report = co_await seals_.verifyProtocol(std::move(protocolId));
    co_return report;
}

}  // namespace welmora::store
