/*
 * Serves the clients table: live lists and look-ups, creation from checked and trimmed texts, and
 * erasure of personal data. Reads map rows to Client records, either once or through a Watch tied
 * to the table. Erasure loads the client, then asks whether protocols or reservations name it, and
 * that answer decides between deleting the row and overwriting its personal fields. The audit
 * entry follows the change, and the checkpoint comes last, because it has to cover every write
 * made before it.
 */
#include "store/repositories/ClientRepository.h"

#include "store/records/Companions.h"
#include "store/records/Domain.h"
#include "store/sql/RecordQueries.h"
#include "store/sql/RowWriter.h"

namespace welmora::store {
namespace {

const QString kTable = QStringLiteral("clients");
// Clients with the same updated_at come back highest rowid first, so the order does not waver
// between reads.
const QString kSelectLive = QStringLiteral(
    "SELECT * FROM clients WHERE is_deleted = 0 ORDER BY updated_at DESC, rowid DESC");
const QString kSelectById = QStringLiteral("SELECT * FROM clients WHERE id = ?");
// Any protocol or reservation, whatever its status and deletion flag: both
// keep the client as their party.
const QString kReferences = QStringLiteral(
    "SELECT EXISTS (SELECT 1 FROM protocols WHERE client_id = ?1) AS protocols, "
    "EXISTS (SELECT 1 FROM reservations WHERE client_id = ?1) AS reservations");
// An entry written before reservation entries left their titles out may hold
// the name the editor proposed as a title.
const QString kNamedInAudit = QStringLiteral(
    "SELECT EXISTS (SELECT 1 FROM audit_events WHERE instr(details, ?1) > 0) AS named");
const QString kDelete = QStringLiteral("DELETE FROM clients WHERE id = ?");
const QString kReservationsOf =
    QStringLiteral("SELECT id, kind, title FROM reservations WHERE client_id = ?");
const QString kRetitle = QStringLiteral(
    "UPDATE reservations SET title = ?, updated_at = ?, version = version + 1 WHERE id = ?");
// The placeholder is filled by the arguments handed to updateRows together with this condition.
const QString kWhereId = QStringLiteral("\"id\" = ?");

const QString kEntityType = QStringLiteral("Client");
// Also serves as a mark: erase compares the stored name with it to recognise a client that was
// anonymised before.
const QString kAnonymisedName = QStringLiteral("Dane usunięte (RODO)");
const QString kDeletedDetail =
    QStringLiteral("Klient bez protokołów i rezerwacji — rekord usunięty w całości.");
// Begins with a space because erase appends it to a finished sentence.
const QString kEarlierEntriesNote = QStringLiteral(
    " Wcześniejsze wpisy dziennika mogą zawierać imię i nazwisko klienta — dziennika nie można "
    "zmieniać.");

// What the erasure entry says about the rows that kept the record.
QString anonymisedDetail(const ClientReferences& references)
{
    if (references.protocols && references.reservations) {
        return QStringLiteral(
            "Klient miał protokoły i rezerwacje — dane identyfikujące nadpisane, rekord pozostał "
            "jako odniesienie dowodowe.");
    }
    if (references.protocols) {
        return QStringLiteral(
            "Klient miał protokoły — dane identyfikujące nadpisane, rekord pozostał jako "
            "odniesienie dowodowe.");
    }
    // Reached with reservations alone, since erase asks for this text only when at least one kind
    // of row names the client.
    return QStringLiteral(
        "Klient miał rezerwacje — dane identyfikujące nadpisane, rekord pozostał jako "
        "odniesienie rezerwacji.");
}

// The title the reservation editor gives a reservation of this kind without
// a description and without a client.
QString defaultReservationTitle(const QString& kind)
{
    // The kind is compared as stored text because the row comes from a plain select, not as a
    // record. A kind other than these two gets the general title.
    if (kind == QLatin1String("service")) {
        return QStringLiteral("Serwis");
    }
    if (kind == QLatin1String("blocked")) {
        return QStringLiteral("Niedostępny");
    }
    return QStringLiteral("Rezerwacja");
}

// The checks of a new client, in the order the form's fields are reported.
// Returns the trimmed name.
QString checkNewClient(const QString& fullName, const QString& phone, const QString& email,
                       const QString& idDocumentNumber, const QString& notes)
{
    QString name = trimmed(fullName);
    // Tested after trimming, so a name typed as spaces only is refused like an empty one.
    if (name.isEmpty()) {
        throw DomainValidationException(QStringLiteral("Nazwa klienta nie może być pusta."));
    }
    checkMaxLength(name, QStringLiteral("Nazwa klienta"), ClientRepository::kTextLimit);
    // The optional texts are passed on as typed; create trims them only after these checks.
    checkMaxLength(phone, QStringLiteral("Telefon"), ClientRepository::kTextLimit);
    checkMaxLength(email, QStringLiteral("E-mail"), ClientRepository::kTextLimit);
    checkMaxLength(idDocumentNumber, QStringLiteral("Numer dokumentu"),
                   ClientRepository::kTextLimit);
    checkMaxLength(notes, QStringLiteral("Notatki"), ClientRepository::kNotesLimit);
    return name;
}

// Being noreturn, it lets erase use the client right after its check without another branch.
[[noreturn]] void refuseMissingClient(const QString& id)
{
    throw DomainValidationException(QStringLiteral("Klient ") + id +
                                    QStringLiteral(" nie istnieje."));
}

// A plain function whose address watchById can hand to its Watch as the mapper. No row gives an
// empty optional, which erase turns into a refusal.
std::optional<Client> firstClient(const SqlRows& rows)
{
    return firstRecord<Client>(rows);
}

}  // namespace

ClientRepository::ClientRepository(Database& db, const Clock& clock) : db_(db), clock_(clock) {}

AuditLog& ClientRepository::auditLog()
{
    // Built on first use over the same database and clock, and never reset afterwards, so the
    // returned reference stays valid as long as the repository lives.
    if (!auditLog_) {
        auditLog_.emplace(db_, clock_);
    }
    return *auditLog_;
}

Watch<std::vector<Client>>* ClientRepository::watchAll(QObject* owner)
{
    // The mapper runs on the database worker: rows to records, nothing else.
    return new Watch<std::vector<Client>>(db_, kSelectLive, {}, {kTable}, &readRows<Client>, owner);
}

QCoro::Task<std::vector<Client>> ClientRepository::getAll()
{
    const SqlRows rows = co_await db_.select(kSelectLive);
    co_return readRows<Client>(rows);
}

Watch<std::optional<Client>>* ClientRepository::watchById(QObject* owner, QString id)
{
    // The mapper runs on the database worker: rows to records, nothing else.
    return new Watch<std::optional<Client>>(db_, kSelectById, SqlArgs{std::move(id)}, {kTable},
                                            &firstClient, owner);
}

QCoro::Task<std::optional<Client>> ClientRepository::getById(QString id)
{
    // The last argument leaves out clients marked deleted: an anonymised client is none here,
    // while watchById still delivers it.
    std::optional<Client> client = co_await findById<Client>(db_, std::move(id), true);
    co_return client;
}

QCoro::Task<Client> ClientRepository::create(QString fullName, QString phone, QString email,
                                             QString idDocumentNumber, QString notes)
{
    // Throws before an id or a time is taken, so a refused client leaves no trace in the database.
    const QString name = checkNewClient(fullName, phone, email, idDocumentNumber, notes);
    const DateTime now = clock_.now();
    const QString id = newId();
    auto row = ClientsCompanion::insert(id, now, now, name);
    row.setPhone(trimToNull(phone))
        .setEmail(trimToNull(email))
        .setIdDocumentNumber(trimToNull(idDocumentNumber))
        .setNotes(trimToNull(notes));
    co_await insertRow(db_, row);

    // The row is read back so that the caller gets the record as the database holds it, including
    // columns not set above.
    SqlArgs args{id};
    const SqlRows rows = co_await db_.select(kSelectById, args);
    co_return readRow<Client>(rows.at(0));
}

QCoro::Task<ClientErasureResult> ClientRepository::erase(QString id)
{
    SqlArgs idArgs{id};
    // This select ignores the deletion flag, so a client anonymised earlier can be erased again;
    // when nothing names it any more, its row is then deleted.
    const SqlRows clientRows = co_await db_.select(kSelectById, idArgs);
    const std::optional<Client> client = firstClient(clientRows);
    if (!client) {
        refuseMissingClient(id);
    }
    // Asked once, before any write: the branch below and the wording of the audit entry must rest
    // on the same answer.
    const ClientReferences references = co_await referencesOf(id);
    const QString formerName = trimmed(client->fullName());
    bool namedEarlier = false;
    // An empty name would be found in every text, and the replacement name is no personal data, so
    // neither is looked for. The search runs before this erasure adds its own entries, so the note
    // speaks of earlier ones only.
    if (!formerName.isEmpty() && formerName != kAnonymisedName) {
        SqlArgs nameArgs{formerName};
        const SqlRows named = co_await db_.select(kNamedInAudit, nameArgs);
        namedEarlier = named.at(0).integer(u"named") != 0;
    }

    ClientErasureResult result = ClientErasureResult::hardDeleted;
    if (references.any()) {
        const DateTime now = clock_.now();
        // Comes before the name is overwritten: if it fails halfway, the record still holds the
        // name, and a repeated erasure can match the titles that remain.
        co_await retitleReservations(id, formerName, now);
        ClientsCompanion anonymised;
        // Setting nullopt clears a column, whereas a field left unset would keep its old value, so
        // every column with personal data has to be named here. The version jumps by the large
        // step: a client at version 7 ends at 100007.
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

    QString text = references.any() ? anonymisedDetail(references) : kDeletedDetail;
    if (namedEarlier) {
        text += kEarlierEntriesNote;
    }
    const std::optional<QString> detail = std::move(text);
    // Written only once the delete or the overwrite has gone through, so a failed write leaves no
    // entry claiming an erasure.
    co_await auditLog().record(db_, AuditAction::erased, kEntityType, id, detail);
    // The write-ahead log still holds the pages as they were before: they go
    // into the file, whose freed content secure_delete zeroes, and the log is
    // emptied, so that nothing of the erased data stays on the disk.
    co_await db_.checkpoint();
    co_return result;
}

QCoro::Task<ClientReferences> ClientRepository::referencesOf(QString id)
{
    SqlArgs idArgs{id};
    // A select of two EXISTS terms gives exactly one row, also for an unknown id. A client with
    // two reservations and no protocol yields 0 and 1, hence false and true.
    const SqlRows rows = co_await db_.select(kReferences, idArgs);
    co_return ClientReferences{rows.at(0).integer(u"protocols") != 0,
                               rows.at(0).integer(u"reservations") != 0};
}

QCoro::Task<bool> ClientRepository::isReferenced(QString id)
{
    const ClientReferences references = co_await referencesOf(std::move(id));
    co_return references.any();
}

QCoro::Task<void> ClientRepository::retitleReservations(QString clientId, QString formerName,
                                                        DateTime now)
{
    SqlArgs idArgs{clientId};
    const SqlRows rows = co_await db_.select(kReservationsOf, idArgs);
    for (const SqlRow& row : rows) {
        // Only a title equal to the name, spaces at the ends aside, is replaced; a title with
        // further words is the user's own text and stays.
        if (trimmed(row.text(u"title")) != formerName) {
            continue;
        }
        const QString reservationId = row.text(u"id");
        // In the order of the placeholders of kRetitle: title, change time in whole epoch seconds,
        // id.
        SqlArgs args{defaultReservationTitle(row.text(u"kind")), now.secsSinceEpoch(),
                     reservationId};
        QStringList tables{QStringLiteral("reservations")};
        co_await db_.execute(kRetitle, args, tables);
        // The detail is a fixed phrase without the old title, which would carry the name into a
        // log that cannot be changed.
        co_await auditLog().record(db_, AuditAction::updated, QStringLiteral("Reservation"),
                                   reservationId, QStringLiteral("zmiana terminu lub treści"));
    }
}

}  // namespace welmora::store
