#include "store/repositories/ClientRepository.h"

#include "store/records/Companions.h"
#include "store/records/Domain.h"
#include "store/sql/RecordQueries.h"
#include "store/sql/RowWriter.h"

namespace welmora::store {
namespace {

const QString kTable = QStringLiteral("clients");
const QString kSelectLive = QStringLiteral(
    "SELECT * FROM clients WHERE is_deleted = 0 ORDER BY updated_at DESC, rowid DESC");
const QString kSelectById = QStringLiteral("SELECT * FROM clients WHERE id = ?");
// Any protocol or reservation, whatever its status and deletion flag: both
// keep the client as their party.
const QString kIsReferenced = QStringLiteral(
    "SELECT EXISTS (SELECT 1 FROM protocols WHERE client_id = ?1) "
    "OR EXISTS (SELECT 1 FROM reservations WHERE client_id = ?1) AS referenced");
const QString kDelete = QStringLiteral("DELETE FROM clients WHERE id = ?");
const QString kWhereId = QStringLiteral("\"id\" = ?");

const QString kEntityType = QStringLiteral("Client");
const QString kAnonymisedName = QStringLiteral("Dane usunięte (RODO)");
const QString kDeletedDetail = QStringLiteral("Klient bez protokołów — rekord usunięty w całości.");
const QString kAnonymisedDetail = QStringLiteral(
    "Klient miał protokoły — dane identyfikujące nadpisane, rekord pozostał jako odniesienie "
    "dowodowe.");

// The checks of a new client, in the order the form's fields are reported.
// Returns the trimmed name.
QString checkNewClient(const QString& fullName, const QString& phone, const QString& email,
                       const QString& idDocumentNumber, const QString& notes)
{
    QString name = trimmed(fullName);
    if (name.isEmpty()) {
        throw DomainValidationException(QStringLiteral("Nazwa klienta nie może być pusta."));
    }
    checkMaxLength(name, QStringLiteral("Nazwa klienta"), ClientRepository::kTextLimit);
    checkMaxLength(phone, QStringLiteral("Telefon"), ClientRepository::kTextLimit);
    checkMaxLength(email, QStringLiteral("E-mail"), ClientRepository::kTextLimit);
    checkMaxLength(idDocumentNumber, QStringLiteral("Numer dokumentu"),
                   ClientRepository::kTextLimit);
    checkMaxLength(notes, QStringLiteral("Notatki"), ClientRepository::kNotesLimit);
    return name;
}

[[noreturn]] void refuseMissingClient(const QString& id)
{
    throw DomainValidationException(QStringLiteral("Klient ") + id +
                                    QStringLiteral(" nie istnieje."));
}

std::optional<Client> firstClient(const SqlRows& rows)
{
    return firstRecord<Client>(rows);
}

}  // namespace

ClientRepository::ClientRepository(Database& db, const Clock& clock) : db_(db), clock_(clock) {}

AuditLog& ClientRepository::auditLog()
{
    if (!auditLog_) {
        auditLog_.emplace(db_, clock_);
    }
    return *auditLog_;
}

Watch<std::vector<Client>>* ClientRepository::watchAll(QObject* owner)
{
    return new Watch<std::vector<Client>>(db_, kSelectLive, {}, {kTable}, &readRows<Client>, owner);
}

QCoro::Task<std::vector<Client>> ClientRepository::getAll()
{
    const SqlRows rows = co_await db_.select(kSelectLive);
    co_return readRows<Client>(rows);
}

Watch<std::optional<Client>>* ClientRepository::watchById(QObject* owner, QString id)
{
    return new Watch<std::optional<Client>>(db_, kSelectById, SqlArgs{std::move(id)}, {kTable},
                                            &firstClient, owner);
}

QCoro::Task<std::optional<Client>> ClientRepository::getById(QString id)
{
    std::optional<Client> client = co_await findById<Client>(db_, std::move(id), true);
    co_return client;
}

QCoro::Task<Client> ClientRepository::create(QString fullName, QString phone, QString email,
                                             QString idDocumentNumber, QString notes)
{
    const QString name = checkNewClient(fullName, phone, email, idDocumentNumber, notes);
    const DateTime now = clock_.now();
    const QString id = newId();
    auto row = ClientsCompanion::insert(id, now, now, name);
    row.setPhone(trimToNull(phone))
        .setEmail(trimToNull(email))
        .setIdDocumentNumber(trimToNull(idDocumentNumber))
        .setNotes(trimToNull(notes));
    co_await insertRow(db_, row);

    SqlArgs args{id};
    const SqlRows rows = co_await db_.select(kSelectById, args);
    co_return readRow<Client>(rows.at(0));
}

QCoro::Task<ClientErasureResult> ClientRepository::erase(QString id)
{
    SqlArgs idArgs{id};
    const SqlRows clientRows = co_await db_.select(kSelectById, idArgs);
    const std::optional<Client> client = firstClient(clientRows);
    if (!client) {
        refuseMissingClient(id);
    }
    const SqlRows referenceRows = co_await db_.select(kIsReferenced, idArgs);
    const bool referenced = referenceRows.at(0).integer(u"referenced") != 0;

    ClientErasureResult result = ClientErasureResult::hardDeleted;
    if (referenced) {
        const DateTime now = clock_.now();
        ClientsCompanion anonymised;
        anonymised.setFullName(kAnonymisedName)
            .setPhone(std::nullopt)
            .setEmail(std::nullopt)
            .setIdDocumentNumber(std::nullopt)
            .setNotes(std::nullopt)
            .setIsDeleted(true)
            .setVersion(client->version() + kAnonymisedVersionStep)
            .setUpdatedAt(now);
        co_await updateRows(db_, anonymised, kWhereId, idArgs);
        result = ClientErasureResult::anonymized;
    } else {
        QStringList tables{kTable};
        co_await db_.execute(kDelete, idArgs, tables);
    }

    const std::optional<QString> detail =
        result == ClientErasureResult::anonymized ? kAnonymisedDetail : kDeletedDetail;
    co_await auditLog().record(AuditAction::erased, kEntityType, id, detail);
    co_return result;
}

}  // namespace welmora::store
