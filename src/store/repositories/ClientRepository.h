#pragma once

#include "store/platform/Clock.h"
#include "store/records/Enums.h"
#include "store/records/Records.h"
#include "store/repositories/AuditLog.h"
#include "store/sql/Watch.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace welmora::store {

// The rows that name a client and so keep its record when it is erased.
struct ClientReferences {
    bool protocols = false;
    bool reservations = false;
    bool any() const { return protocols || reservations; }
};

// The register of clients: lists, look-ups, creation and the audited erasure
// of a client's personal data. No operation runs in a transaction; every
// domain check comes before the first write.
class ClientRepository {
public:
    static constexpr int kTextLimit = 300;
    static constexpr int kNotesLimit = 5000;
    // What an anonymisation adds to the version, in place of the usual 1.
    static constexpr qint64 kAnonymisedVersionStep = 100000;

    ClientRepository(Database& db, const Clock& clock);

    // The clients not marked deleted, most recently changed first.
    Watch<std::vector<Client>>* watchAll(QObject* owner);
    QCoro::Task<std::vector<Client>> getAll();
    // That client, also when marked deleted (anonymised); none while there is no row.
    Watch<std::optional<Client>>* watchById(QObject* owner, QString id);
    // That client when it is not marked deleted.
    QCoro::Task<std::optional<Client>> getById(QString id);

    // A new client from the texts as typed (empty when not given): the name
    // trimmed, the optional texts trimmed or none when blank.
    QCoro::Task<Client> create(QString fullName, QString phone = {}, QString email = {},
                               QString idDocumentNumber = {}, QString notes = {});

    // Erases the client's personal data: a client that no protocol and no
    // reservation names is deleted for good; any other is anonymised and kept
    // as the party the documents refer to. Audited either way.
    // In the same erasure, a reservation of the client whose title is the
    // client's name (as the reservation editor proposes it) gets its kind's
    // default title, so the name does not stay behind on the calendar.
    QCoro::Task<ClientErasureResult> erase(QString id);
    // Which rows name the client (any state, deleted ones included).
    QCoro::Task<ClientReferences> referencesOf(QString id);
    // Whether an erasure of the client would anonymise it (a protocol or a
    // reservation names it) rather than delete it.
    QCoro::Task<bool> isReferenced(QString id);

private:
    AuditLog& auditLog();
    QCoro::Task<void> retitleReservations(QString clientId, QString formerName, DateTime now);

    Database& db_;
    const Clock& clock_;
    std::optional<AuditLog> auditLog_;
};

}  // namespace welmora::store
