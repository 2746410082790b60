#pragma once

#include "store/platform/Clock.h"
#include "store/records/Records.h"
#include "store/sql/Watch.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace welmora::store {

// The register of vehicles. Registration numbers are kept trimmed and in
// upper case, and unique among the vehicles not marked deleted (a look-up
// just before the insert; nothing is locked). Vehicle changes are not audited.
class VehicleRepository {
public:
    static constexpr int kTextLimit = 300;

    VehicleRepository(Database& db, const Clock& clock);

    // The vehicles not marked deleted, by registration number.
    Watch<std::vector<Vehicle>>* watchAll(QObject* owner);
    // That vehicle when it is not marked deleted.
    QCoro::Task<std::optional<Vehicle>> getById(QString id);
    // That vehicle, also when marked deleted; none while there is no row.
    Watch<std::optional<Vehicle>>* watchById(QObject* owner, QString id);
    // The live vehicle with this number (trimmed, upper case); a blank text
    // gives none without a query.
    QCoro::Task<std::optional<Vehicle>> findByRegistration(QString registrationNumber);

    // A new vehicle from the texts as typed (empty when not given).
    QCoro::Task<Vehicle> create(QString registrationNumber, QString make = {}, QString model = {},
                                QString vin = {},
                                std::optional<qint64> productionYear = std::nullopt);

    // Sets the three due dates; none clears a date.
    QCoro::Task<void> updateComplianceDates(QString id, std::optional<DateTime> ocExpiresAt,
                                            std::optional<DateTime> acExpiresAt,
                                            std::optional<DateTime> inspectionExpiresAt);
    // Sets or (with none) clears the path of the vehicle's photo; the file
    // itself is the caller's.
    QCoro::Task<void> setPhotoPath(QString id, std::optional<QString> photoPath);

    // The form in which registration numbers are stored and compared.
    static QString normaliseRegistration(const QString& registrationNumber);

private:
    QCoro::Task<Vehicle> requireAnyRow(QString id);

    Database& db_;
    const Clock& clock_;
};

}  // namespace welmora::store
