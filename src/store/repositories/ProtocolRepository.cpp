/*
 * Takes a protocol from numbered draft to sealed document. Drafts are created under a fresh
 * number, may be edited or deleted, and are closed with two files; after that only amendments are
 * added. The methods that change an existing protocol read it and check its status before they
 * write. Creation, closing and amendment then put the row change, the audit entries and, for the
 * last two, the seal into one transaction, so they succeed or fail together. Waiting for the
 * device tag, the signing preparation and the file work happens outside the transactions.
 */
#include "store/repositories/ProtocolRepository.h"

#include "store/sql/RecordQueries.h"

#include "store/files/PathGuards.h"
#include "store/files/ProtocolFileStore.h"
#include "store/files/StoredPath.h"
#include "store/integrity/DeviceIdentity.h"
#include "store/records/Companions.h"
#include "store/records/Domain.h"
#include "store/records/StoreErrors.h"
#include "store/repositories/FirstProtocolMarker.h"
#include "store/sql/Background.h"
#include "store/sql/Database.h"
#include "store/sql/RowWriter.h"
#include "store/sql/SingleRow.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

namespace welmora::store {
namespace {

const QString kEntityType = QStringLiteral("Protocol");
const QString kProtocolsTable = QStringLiteral("protocols");
const QString kIssueDetail = QStringLiteral("wydanie");
const QString kReturnDetailPrefix = QStringLiteral("zwrot dla wydania ");

// Rows marked deleted are not filtered out, so their numbers still count and are not given again.
const QString kSelectNumbers =
    QStringLiteral("SELECT document_number FROM protocols WHERE document_number LIKE ?");
// A return marked deleted does not count, so the handover can get a new one.
const QString kSelectLiveReturnOf =
    QStringLiteral("SELECT * FROM protocols WHERE is_deleted = 0 AND related_protocol_id = ?");
const QString kSelectAmendmentById = QStringLiteral("SELECT * FROM amendments WHERE id = ?");
// Photos marked deleted are included, so their files go together with the draft as well.
const QString kSelectPhotoPaths =
    QStringLiteral("SELECT file_path FROM photos WHERE protocol_id = ? ORDER BY rowid");
const QString kDeletePhotos = QStringLiteral("DELETE FROM photos WHERE protocol_id = ?");
const QString kDeleteMarkers = QStringLiteral("DELETE FROM damage_markers WHERE protocol_id = ?");
const QString kDeleteProtocol = QStringLiteral("DELETE FROM protocols WHERE id = ?");
const QString kWhereId = QStringLiteral(R"("id" = ?)");

const QString kCounterExhausted = QStringLiteral(
    "Nie można nadać kolejnego numeru dokumentu — licznik osiągnął największą "
    "możliwą wartość.");

const QString kNotAnIssue =
    QStringLiteral("Zwrot można otworzyć tylko dla protokołu typu \"wydanie\".");
const QString kIssueStillDraft = QStringLiteral(
    "Nie można rozpocząć zwrotu — wydanie nie zostało jeszcze zamknięte (podpisane).");

QString returnExists(const QString& returnNumber)
{
    return QStringLiteral("Dla tego wydania istnieje już protokół zwrotu (") + returnNumber +
           QStringLiteral(").");
}

QString closedForEdits(const QString& documentNumber)
{
    return QStringLiteral("Protokół ") + documentNumber +
           QStringLiteral(" jest zamknięty. Aby udokumentować zmianę, dodaj korektę.");
}

const QString kCannotDeleteClosed = QStringLiteral("Nie można usunąć zamkniętego protokołu.");

QString alreadyClosed(const QString& id)
{
    return QStringLiteral("Protokół ") + id + QStringLiteral(" jest już zamknięty.");
}

const QString kSignatureFileLabel = QStringLiteral("obraz podpisu");
const QString kPdfFileLabel = QStringLiteral("plik PDF");

QString notAFileOfTheProtocol(const QString& what, const QString& path)
{
    return QStringLiteral("Nie można zamknąć protokołu: ") + what + QStringLiteral(" (") + path +
           QStringLiteral(") nie jest istniejącym plikiem w folderze tego protokołu.");
}

const QString kAmendOnlyClosed = QStringLiteral(
    "Korektę można dodać tylko do zamkniętego protokołu. Protokół w statusie draft "
    "edytuj bezpośrednio.");
const QString kEmptyReason = QStringLiteral("Powód korekty nie może być pusty.");

const QString kFuelLabel = QStringLiteral("Poziom paliwa");
const QString kEquipmentLabel = QStringLiteral("Wyposażenie");
const QString kDamageLabel = QStringLiteral("Opis uszkodzeń");
const QString kReasonLabel = QStringLiteral("Powód korekty");
const QString kChangedByLabel = QStringLiteral("Osoba wprowadzająca korektę");
const QString kChangesLabel = QStringLiteral("Opis zmian");
// The short limit applies to the fuel level and the name of the person amending, the long one to
// notes, reasons and descriptions of changes.
constexpr int kShortTextLimit = 300;
constexpr int kLongTextLimit = 5000;

QString kindPrefix(ProtocolKind kind)
{
    return kind == ProtocolKind::issue ? QStringLiteral("WYD") : QStringLiteral("ZWR");
}

QString idKey(const QString& id)
{
    return QStringLiteral("id = ") + id;
}

// Deletes the photo files of a deleted draft. The paths come from the
// database, so only regular files below that protocol's own folder in this
// support directory are touched; anything else stays where it is. A file that
// cannot be removed ends the work with an error and leaves the remaining ones.
void removePhotoFiles(const DataDir& dataDir, const QString& protocolId,
                      const QStringList& storedPaths)
{
    for (const QString& stored : storedPaths) {
        const QString path = resolveStoredPath(dataDir, stored);
        // A file that is already gone is skipped like a foreign one, so it does not stop the
        // removal of the others.
        if (!liesInProtocolFolder(dataDir, path, protocolId) || !QFileInfo(path).isFile()) {
            continue;
        }
        QFile file(path);
        // The draft's rows are already deleted when this runs, so the error reports a leftover
        // file and does not bring the draft back.
        if (!file.remove()) {
            throw FileSystemException(QStringLiteral("Nie udało się usunąć pliku zdjęcia"), path,
                                      file.errorString());
        }
    }
}

// Runs the marker to its end; nobody waits for it, so nothing may escape.
QCoro::Task<void> markFirstProtocolQuietly(FirstProtocolMarker& marker)
{
    // The marker is held by reference while nobody awaits this task, so it has to live until the
    // task ends.
    try {
        co_await marker.markFirstProtocolOnce();
    } catch (...) {
    }
}

}  // namespace

// Cuts off the tag first and then splits at the slashes. Only the third piece is examined: the
// kind and the year are not checked here, so callers narrow those down themselves, as
// nextDocumentNumber does with its LIKE pattern.
std::optional<qint64> documentSequence(const QString& documentNumber)
{
    const QString head = documentNumber.section(QLatin1Char('-'), 0, 0);
    const QStringList pieces = head.split(QLatin1Char('/'));
    if (pieces.size() != 3 || pieces[2].isEmpty()) {
        return std::nullopt;
    }
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (const QChar c : pieces[2]) {
        // Compared with the ASCII digits on purpose: QChar::isDigit would also accept digits of
        // other scripts, for which the subtraction below gives no usable value.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
        const int digit = c.unicode() - u'0';
        // Tests before multiplying, since signed overflow is undefined. The largest qint64 ends in
        // 7: with value at 922337203685477580 a next digit 7 still fits, while 8 lowers the bound
        // to 922337203685477579 and the number is rejected.
        if (value > (kMax - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

// ---- Numbers ----

QCoro::Task<QString> ProtocolRepository::deviceTag()
{
    // Copies: co_return of the member itself would move it out (QCoro's
    // return_value takes U&& and moves).
    if (tag_) {
        QString kept = *tag_;
        co_return kept;
    }
    const QString id = co_await identity_.deviceId();
    // The namespace is required: inside this method the bare name finds the member function, not
    // the free one. Calls that overlap during the wait above may each get here and store the tag
    // again.
    QString tag = store::deviceTag(id);
    tag_ = tag;
    co_return tag;
}

// Takes the highest sequence in use and adds one; gaps are not filled. With 0001 and 0007 stored
// the result is 0008, and with none it is 0001. The maximum is taken over parsed numbers, not
// text, because as text 10000 sorts before 9999. The caller must insert the number in the same
// transaction, or two drafts could be given the same one.
QCoro::Task<QString> ProtocolRepository::nextDocumentNumber(Executor& executor, ProtocolKind kind,
                                                            DateTime moment, QString tag)
{
    // The UTC year can differ from the local one: 00:30 on 1 January 2027 in Poland is still 2026
    // here.
    const QString year = QString::number(moment.toUtc().toQDateTime().date().year());
    const QString stem = kindPrefix(kind) + QLatin1Char('/') + year + QLatin1Char('/');
    // Gives a pattern such as "WYD/2026/%-5F3A09C2", so each kind, year and device tag has a
    // sequence of its own and devices do not need to agree on numbers.
    SqlArgs args{stem + QStringLiteral("%-") + tag};
    const SqlRows rows = co_await executor.select(kSelectNumbers, args);
    std::optional<qint64> highest;
    for (const SqlRow& row : rows) {
        // A number that matches the pattern but has no readable sequence is ignored.
        const std::optional<qint64> sequence = documentSequence(row.text(u"document_number"));
        if (sequence && (!highest || *sequence > *highest)) {
            highest = sequence;
        }
    }
    // Checked before the addition below, which would overflow at this value.
    if (highest && *highest == std::numeric_limits<qint64>::max()) {
        throw DomainValidationException(kCounterExhausted);
    }
    const qint64 next = highest ? *highest + 1 : 1;
    // Padding only widens: 7 becomes 0007, while 12345 keeps its five digits.
    co_return stem + QString::number(next).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-') +
        tag;
}

// ---- Changes ----

QCoro::Task<Protocol> ProtocolRepository::createIssueDraft(QString clientId, QString vehicleId)
{
    const DateTime now = clock_.now();
    const QString id = newId();
    const QString tag = co_await deviceTag();
    AuditLog& audit = audit_;
    // The lambda captures locals by reference, which holds because the transaction is awaited here
    // and this coroutine's frame outlives it.
    co_await db_.transaction([&](Transaction& tx) -> QCoro::Task<void> {
        const QString number = co_await nextDocumentNumber(tx, ProtocolKind::issue, now, tag);
        const auto row = ProtocolsCompanion::insert(id, now, now, vehicleId, clientId,
                                                    ProtocolKind::issue, number);
        co_await insertRow(tx, row);
        co_await audit.record(tx, AuditAction::created, kEntityType, id, kIssueDetail);
    });
    Protocol created = co_await getById(id);
    co_return created;
}

// Opens the return of a closed handover and copies its vehicle and client, so both protocols
// concern the same pair. The handover itself is not changed; the link is stored only in the
// return.
QCoro::Task<Protocol> ProtocolRepository::createReturnDraft(QString issueId)
{
    const Protocol issue = co_await getById(issueId);
    if (issue.kind() != ProtocolKind::issue) {
        throw DomainValidationException(kNotAnIssue);
    }
    if (issue.status() != ProtocolStatus::finalized) {
        throw DomainValidationException(kIssueStillDraft);
    }
    const DateTime now = clock_.now();
    const QString id = newId();
    const QString tag = co_await deviceTag();
    AuditLog& audit = audit_;
    co_await db_.transaction([&](Transaction& tx) -> QCoro::Task<void> {
        SqlArgs args{issue.id()};
        // Looked up in the transaction that also inserts, so no other return can appear between
        // the check and the insert. The refusal below comes before anything is written.
        const SqlRows existing = co_await tx.select(kSelectLiveReturnOf, args);
        const SqlRow* other = singleRowOrNull(
            existing, kProtocolsTable, QStringLiteral("related_protocol_id = ") + issue.id());
        if (other) {
            throw DomainValidationException(returnExists(other->text(u"document_number")));
        }
        const QString number = co_await nextDocumentNumber(tx, ProtocolKind::return_, now, tag);
        auto row = ProtocolsCompanion::insert(id, now, now, issue.vehicleId(), issue.clientId(),
                                              ProtocolKind::return_, number);
        // This link is what the lookup above finds the next time, and what takes the handover off
        // the open list.
        row.setRelatedProtocolId(issue.id());
        co_await insertRow(tx, row);
        const QString detail = kReturnDetailPrefix + issue.documentNumber();
        co_await audit.record(tx, AuditAction::created, kEntityType, id, detail);
    });
    Protocol created = co_await getById(id);
    co_return created;
}

// Replaces the whole set of conditions, so the caller passes the unchanged fields too. No audit
// entry is written for an edit.
QCoro::Task<Protocol> ProtocolRepository::updateDraft(QString id, DraftConditions conditions)
{
    const Protocol protocol = co_await getById(id);
    const bool closed = co_await isClosedProtocol(db_, protocol);
    if (closed) {
        throw DomainValidationException(closedForEdits(protocol.documentNumber()));
    }
    // All lengths are checked before the update, so one text that is too long leaves every field
    // as it was.
    checkMaxLength(conditions.fuelLevel, kFuelLabel, kShortTextLimit);
    checkMaxLength(conditions.equipmentNotes, kEquipmentLabel, kLongTextLimit);
    checkMaxLength(conditions.damageNotes, kDamageLabel, kLongTextLimit);

    const DateTime now = clock_.now();
    ProtocolsCompanion change;
    change.setUpdatedAt(now)
        .setVersion(protocol.version() + 1)
        .setMileageKm(conditions.mileageKm)
        .setFuelLevel(conditions.fuelLevel)
        .setEquipmentNotes(conditions.equipmentNotes)
        .setDamageNotes(conditions.damageNotes)
        .setExpectedReturnAt(conditions.expectedReturnAt);
    SqlArgs where{id};
    co_await updateRows(db_, change, kWhereId, where);
    Protocol updated = co_await getById(id);
    co_return updated;
}

// Removes the rows first and the files only after the transaction has succeeded. The other way
// round, a failed transaction would leave photo rows whose files are gone.
QCoro::Task<void> ProtocolRepository::deleteDraft(QString id)
{
    const Protocol protocol = co_await getById(id);
    const bool closed = co_await isClosedProtocol(db_, protocol);
    if (closed) {
        throw DomainValidationException(kCannotDeleteClosed);
    }
    QStringList photoPaths;
    co_await db_.transaction([&](Transaction& tx) -> QCoro::Task<void> {
        SqlArgs args{id};
        const SqlRows photos = co_await tx.select(kSelectPhotoPaths, args);
        for (const SqlRow& row : photos) {
            // The paths have to be collected before the photo rows are deleted, as nothing else
            // here knows them.
            photoPaths << row.text(u"file_path");
        }
        QStringList photosTable{QStringLiteral("photos")};
        // Rows that carry the protocol's id go before the protocol itself, so none is left
        // pointing at a missing one.
        co_await tx.execute(kDeletePhotos, args, photosTable);
        QStringList markersTable{QStringLiteral("damage_markers")};
        co_await tx.execute(kDeleteMarkers, args, markersTable);
        QStringList protocolsTable{kProtocolsTable};
        co_await tx.execute(kDeleteProtocol, args, protocolsTable);
    });
    auto work = [dataDir = dataDir_, id, paths = std::move(photoPaths)] {
        removePhotoFiles(dataDir, id, paths);
    };
    co_await runInBackground(std::move(work));
}

// Checks the state and both files, prepares the signing, and then closes, audits and seals in one
// transaction. A failure inside it leaves the protocol a draft; the two files stay where the
// caller put them.
QCoro::Task<Protocol> ProtocolRepository::finalize(QString id, SignaturePngPath signature,
                                                   PdfPath pdf, std::optional<DateTime> closedAt)
{
    const Protocol protocol = co_await getById(id);
    const bool closed = co_await isClosedProtocol(db_, protocol);
    if (closed) {
        throw DomainValidationException(alreadyClosed(id));
    }
    // Both files are sealed with the protocol: each must be one of its own.
    auto check = [dataDir = dataDir_, id, signaturePath = signature.value, pdfPath = pdf.value] {
        // Both files are tested in one trip to the worker. When both fail, the signature is the
        // one reported.
        return std::pair{ProtocolFileStore::isFileOfProtocol(dataDir, id, signaturePath),
                         ProtocolFileStore::isFileOfProtocol(dataDir, id, pdfPath)};
    };
    const auto [signatureOk, pdfOk] = co_await runInBackground(std::move(check));
    if (!signatureOk) {
        throw DomainValidationException(
            notAFileOfTheProtocol(kSignatureFileLabel, signature.value));
    }
    if (!pdfOk) {
        throw DomainValidationException(notAFileOfTheProtocol(kPdfFileLabel, pdf.value));
    }
    // The same moment becomes updated and finalized time, so a closing moment passed in by the
    // caller is stored as it was given.
    const DateTime now = closedAt.value_or(clock_.now());
    // Done before the transaction opens, so the database is not held while this is awaited;
    // addAmendment keeps the same order.
    co_await seals_.prepareSigning();

    ProtocolsCompanion change;
    change.setUpdatedAt(now)
        .setVersion(protocol.version() + 1)
        .setStatus(ProtocolStatus::finalized)
        .setSignaturePngPath(signature.value)
        .setPdfPath(pdf.value)
        .setFinalizedAt(now);
    AuditLog& audit = audit_;
    SealChainService& seals = seals_;
    co_await db_.transaction([&](Transaction& tx) -> QCoro::Task<void> {
        SqlArgs where{id};
        co_await updateRows(tx, change, kWhereId, where);
        co_await audit.record(tx, AuditAction::finalized, kEntityType, id);
        co_await audit.record(tx, AuditAction::signed_, kEntityType, id);
        co_await audit.record(tx, AuditAction::exported, kEntityType, id,
                              protocol.documentNumber());
        // Comes last: it is handed only the transaction and the id, so the closed row must already
        // be written when it runs.
        co_await seals.sealProtocol(tx, id);
    });
    // Started, not awaited: closing does not wait for the first-protocol note.
    markFirstProtocolQuietly(marker_);
    Protocol finalized = co_await getById(id);
    co_return finalized;
}

// Adds a correction beside a closed protocol, whose own row and version stay untouched. The
// amendment, its audit entry and its seal are written together.
QCoro::Task<Amendment> ProtocolRepository::addAmendment(QString protocolId, QString reason,
                                                        QString changedByName,
                                                        QString changesDescription)
{
    const Protocol protocol = co_await getById(protocolId);
    if (protocol.status() != ProtocolStatus::finalized) {
        throw DomainValidationException(kAmendOnlyClosed);
    }
    // A reason made only of whitespace becomes empty here and is refused. The length checks below
    // get the texts as entered, while the trimmed ones are stored.
    const QString trimmedReason = trimmed(reason);
    if (trimmedReason.isEmpty()) {
        throw DomainValidationException(kEmptyReason);
    }
    checkMaxLength(reason, kReasonLabel, kLongTextLimit);
    checkMaxLength(changedByName, kChangedByLabel, kShortTextLimit);
    checkMaxLength(changesDescription, kChangesLabel, kLongTextLimit);

    const DateTime now = clock_.now();
    const QString id = newId();
    co_await seals_.prepareSigning();

    const auto row =
        AmendmentsCompanion::insert(id, now, now, protocolId, trimmedReason, trimmed(changedByName),
                                    trimmed(changesDescription));
    AuditLog& audit = audit_;
    SealChainService& seals = seals_;
    // Filled inside the transaction; a failure there leaves by exception, so it holds a value once
    // the return is reached.
    std::optional<Amendment> stored;
    co_await db_.transaction([&](Transaction& tx) -> QCoro::Task<void> {
        co_await insertRow(tx, row);
        SqlArgs args{id};
        const SqlRows rows = co_await tx.select(kSelectAmendmentById, args);
        // Read back rather than built in memory, so that the seal covers the amendment as the
        // database holds it.
        stored = readRow<Amendment>(singleRow(rows, QStringLiteral("amendments"), idKey(id)));
        co_await audit.record(tx, AuditAction::amended, kEntityType, protocolId, trimmedReason);
        co_await seals.sealAmendment(tx, protocolId, *stored);
    });
    co_return std::move(*stored);
}

}  // namespace welmora::store
