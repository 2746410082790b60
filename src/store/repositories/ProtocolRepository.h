#pragma once

#include "store/files/DataDir.h"
#include "store/integrity/SealChainService.h"
#include "store/platform/Clock.h"
#include "store/records/ChangedRows.h"
#include "store/records/Enums.h"
#include "store/records/Records.h"
#include "store/repositories/AuditLog.h"
#include "store/repositories/OpenHandovers.h"
#include "store/sql/Watch.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace welmora::store {

class Database;
class DeviceIdentity;
class Executor;
class FirstProtocolMarker;

// The two files of a closed protocol. Each has a type of its own, so that
// finalize cannot be handed them in the wrong order.
struct SignaturePngPath {
    explicit SignaturePngPath(QString path) : value(std::move(path)) {}
    QString value;
};
struct PdfPath {
    explicit PdfPath(QString path) : value(std::move(path)) {}
    QString value;
};

// The condition fields of a draft that updateDraft writes; none clears the
// column.
struct DraftConditions {
    std::optional<qint64> mileageKm;
    std::optional<QString> fuelLevel;
    std::optional<QString> equipmentNotes;
    std::optional<QString> damageNotes;
    std::optional<DateTime> expectedReturnAt;
};

// Creates, changes, closes, corrects and deletes handover and return
// protocols, numbers new drafts, writes their audit entries and appends the
// seal of a closed protocol or an amendment in the same transaction as the
// change. Broken rules raise DomainValidationException with a Polish message;
// other errors pass unchanged. See docs/protocols.md.
class ProtocolRepository {
public:
    static constexpr int kRecentLimit = 8;

    // `seals`, `identity` and `marker` are the program's own, shared with the
    // rest of it; all of them outlive the repository.
    ProtocolRepository(Database& db, const Clock& clock, DeviceIdentity& identity,
                       SealChainService& seals, FirstProtocolMarker& marker, DataDir dataDir);

    // Protocols that are not deleted, newest first; again on every change.
    Watch<std::vector<Protocol>>* watchAll(QObject* owner);
    Watch<std::vector<Protocol>>* watchForClient(QObject* owner, const QString& clientId);
    Watch<std::vector<Protocol>>* watchForVehicle(QObject* owner, const QString& vehicleId);
    // The kRecentLimit newest.
    Watch<std::vector<Protocol>>* watchRecent(QObject* owner);
    // Closed handovers that no live return names, in compareOpenHandovers order.
    Watch<std::vector<Protocol>>* watchOpenHandovers(QObject* owner);
    QCoro::Task<std::vector<Protocol>> getOpenHandovers();

    // The protocol with that id, deleted or not.
    QCoro::Task<Protocol> getById(QString id);
    // Its row as stored, every column, deleted or not.
    QCoro::Task<SqlRow> getStoredRow(QString id);
    // Its client and vehicle, deleted or not; NoRowFoundException when one is missing.
    QCoro::Task<std::pair<Client, Vehicle>> getClientAndVehicle(Protocol protocol);
    // Its amendments, deleted or not, oldest first.
    QCoro::Task<std::vector<Amendment>> getAmendments(QString protocolId);
    QCoro::Task<IntegrityReport> integrityStatus(QString protocolId);

    QCoro::Task<Protocol> createIssueDraft(QString clientId, QString vehicleId);
    QCoro::Task<Protocol> createReturnDraft(QString issueId);
    QCoro::Task<Protocol> updateDraft(QString id, DraftConditions conditions);
    // Deletes the draft with its photos and damage markers, then the photo
    // files that lie inside the support directory.
    QCoro::Task<void> deleteDraft(QString id);
    // Closes the draft with its signature image and PDF (both written by the
    // caller before) and appends its first seal. `closedAt` is the closing
    // moment the caller has already printed in the PDF (whole seconds, as
    // stored); without it the clock's now.
    QCoro::Task<Protocol> finalize(QString id, SignaturePngPath signature, PdfPath pdf,
                                   std::optional<DateTime> closedAt = std::nullopt);
    QCoro::Task<Amendment> addAmendment(QString protocolId, QString reason, QString changedByName,
                                        QString changesDescription);

    // The first 8 hex digits, upper case, of the SHA-256 of the device id;
    // kept once known.
    QCoro::Task<QString> deviceTag();

    // "WYD/2026/0001-5F3A09C2": the next number of `kind` for the UTC year of
    // `moment` and this tag, inside the caller's transaction.
    static QCoro::Task<QString> nextDocumentNumber(Executor& executor, ProtocolKind kind,
                                                   DateTime moment, QString tag);

private:
    struct OpenHandovers;

    Watch<std::vector<Protocol>>* watchLive(QObject* owner, QString sql, SqlArgs args);
    // A watch whose runs read only the rows that changed; `prepare` runs on
    // the worker before each.
    Watch<std::vector<Protocol>>* watchChangedRows(QObject* owner,
                                                   ChangedRowsList<Protocol>::Queries queries,
                                                   std::function<void(SqliteConnection&)> prepare);

    Database& db_;
    const Clock& clock_;
    DeviceIdentity& identity_;
    SealChainService& seals_;
    FirstProtocolMarker& marker_;
    DataDir dataDir_;
    AuditLog audit_;
    std::optional<QString> tag_;
    // Shared with the worker's runs of getOpenHandovers, and used only there.
    std::shared_ptr<OpenHandovers> openHandovers_;
};

// The sequence of a document number ("WYD/2026/0042-5F3A09C2" gives 42): the
// third "/" piece of the part before the first "-", when it is all digits and
// fits a qint64; none otherwise.
std::optional<qint64> documentSequence(const QString& documentNumber);

}  // namespace welmora::store
