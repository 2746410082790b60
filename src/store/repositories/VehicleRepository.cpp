/*
 * Keeps the vehicle rows: looks them up, watches them, adds new ones and changes their due dates
 * and photo path. One normalised form of the registration number serves both storing and
 * searching, which is what lets the duplicate check in creation find a number typed differently.
 * The two updates first load the row, deleted or not, to learn its version, then write their own
 * columns with a new update time and the version raised by one.
 */
#include "store/repositories/VehicleRepository.h"

#include "store/records/Companions.h"
#include "store/records/Domain.h"
#include "store/sql/RecordQueries.h"
#include "store/sql/RowWriter.h"

namespace welmora::store {
namespace {

const QString kTable = QStringLiteral("vehicles");
// The rowid gives vehicles with equal numbers a fixed order.
const QString kSelectLive = QStringLiteral(
    "SELECT * FROM vehicles WHERE is_deleted = 0 ORDER BY registration_number, rowid");
// Has no deletion filter, so whoever uses it also sees vehicles marked deleted.
const QString kSelectById = QStringLiteral("SELECT * FROM vehicles WHERE id = ?");
// Vehicles marked deleted are passed over, so their numbers can be used again. Should several live
// rows share a number, the newest one is taken.
const QString kSelectByRegistration = QStringLiteral(
    "SELECT * FROM vehicles WHERE registration_number = ? AND is_deleted = 0 "
    "ORDER BY created_at DESC, rowid DESC LIMIT 1");
const QString kWhereId = QStringLiteral("\"id\" = ?");

// Returns the normalised registration number.
QString checkNewVehicle(const QString& registrationNumber, const QString& make,
                        const QString& model, const QString& vin)
{
    // The number is normalised first, so its emptiness and length are judged on the form that gets
    // stored: " wx 12345 " counts as the 8 characters of "WX 12345". The other texts are measured
    // as typed.
    QString number = VehicleRepository::normaliseRegistration(registrationNumber);
    if (number.isEmpty()) {
        throw DomainValidationException(QStringLiteral("Numer rejestracyjny nie może być pusty."));
    }
    checkMaxLength(number, QStringLiteral("Numer rejestracyjny"), VehicleRepository::kTextLimit);
    checkMaxLength(make, QStringLiteral("Marka"), VehicleRepository::kTextLimit);
    checkMaxLength(model, QStringLiteral("Model"), VehicleRepository::kTextLimit);
    checkMaxLength(vin, QStringLiteral("VIN"), VehicleRepository::kTextLimit);
    return number;
}

// Being noreturn, this and refuseMissingVehicle let the code after a check rely on its result.
[[noreturn]] void refuseDuplicate(const QString& number)
{
    throw DomainValidationException(QStringLiteral("Pojazd o numerze rejestracyjnym ") + number +
                                    QStringLiteral(" już istnieje w bazie."));
}

[[noreturn]] void refuseMissingVehicle(const QString& id)
{
    throw DomainValidationException(QStringLiteral("Pojazd ") + id +
                                    QStringLiteral(" nie istnieje."));
}

std::optional<Vehicle> firstVehicle(const SqlRows& rows)
{
    return firstRecord<Vehicle>(rows);
}

}  // namespace

VehicleRepository::VehicleRepository(Database& db, const Clock& clock) : db_(db), clock_(clock) {}

QString VehicleRepository::normaliseRegistration(const QString& registrationNumber)
{
    return trimmed(registrationNumber).toUpper();
}

Watch<std::vector<Vehicle>>* VehicleRepository::watchAll(QObject* owner)
{
    return new Watch<std::vector<Vehicle>>(db_, kSelectLive, {}, {kTable}, &readRows<Vehicle>,
                                           owner);
}

QCoro::Task<std::optional<Vehicle>> VehicleRepository::getById(QString id)
{
    // The last argument restricts the look-up to vehicles not marked deleted; the reservations'
    // getById omits it and gets any row.
    std::optional<Vehicle> vehicle = co_await findById<Vehicle>(db_, std::move(id), true);
    co_return vehicle;
}

Watch<std::optional<Vehicle>>* VehicleRepository::watchById(QObject* owner, QString id)
{
    // The watch is tied to the whole table and not to one row. Its mapper turns an empty result
    // into none, so an id without a row is no error here.
    return new Watch<std::optional<Vehicle>>(db_, kSelectById, SqlArgs{std::move(id)}, {kTable},
                                             &firstVehicle, owner);
}

QCoro::Task<std::optional<Vehicle>> VehicleRepository::findByRegistration(
    QString registrationNumber)
{
    // create passes a number that is already normalised; doing it again changes nothing.
    const QString number = normaliseRegistration(registrationNumber);
    if (number.isEmpty()) {
        co_return std::nullopt;
    }
    SqlArgs args{number};
    const SqlRows rows = co_await db_.select(kSelectByRegistration, args);
    co_return firstVehicle(rows);
}

QCoro::Task<Vehicle> VehicleRepository::create(QString registrationNumber, QString make,
                                               QString model, QString vin,
                                               std::optional<qint64> productionYear)
{
    // The checks come before the first query, and from here on the normalised number is used for
    // the search, the message and the row.
    const QString number = checkNewVehicle(registrationNumber, make, model, vin);
    const std::optional<Vehicle> existing = co_await findByRegistration(number);
    if (existing) {
        refuseDuplicate(number);
    }

    const DateTime now = clock_.now();
    const QString id = newId();
    // The same moment is stored as creation and update time.
    auto row = VehiclesCompanion::insert(id, now, now, number);
    row.setMake(trimToNull(make))
        .setModel(trimToNull(model))
        .setVin(trimToNull(vin))
        .setProductionYear(productionYear)
        .setNotes(std::nullopt);
    co_await insertRow(db_, row);

    // Returns what the table now holds, so the caller sees the cleaned texts and not the ones
    // typed.
    SqlArgs args{id};
    const SqlRows rows = co_await db_.select(kSelectById, args);
    co_return readRow<Vehicle>(rows.at(0));
}

// Loads a vehicle for an update and throws when there is no row. Vehicles marked deleted are
// accepted, so their dates and photo path can still be changed.
QCoro::Task<Vehicle> VehicleRepository::requireAnyRow(QString id)
{
    SqlArgs args{id};
    const SqlRows rows = co_await db_.select(kSelectById, args);
    std::optional<Vehicle> vehicle = firstVehicle(rows);
    if (!vehicle) {
        refuseMissingVehicle(id);
    }
    // The optional is not used again, so its vehicle is moved out instead of copied.
    co_return std::move(*vehicle);
}

QCoro::Task<void> VehicleRepository::updateComplianceDates(
    QString id, std::optional<DateTime> ocExpiresAt, std::optional<DateTime> acExpiresAt,
    std::optional<DateTime> inspectionExpiresAt)
{
    const Vehicle vehicle = co_await requireAnyRow(id);
    const DateTime now = clock_.now();
    VehiclesCompanion change;
    // All three dates are written on each call. A caller who wants to change one must pass the
    // other two as they are: giving just the inspection date sets the other two to none.
    change.setOcExpiresAt(ocExpiresAt)
        .setAcExpiresAt(acExpiresAt)
        .setInspectionExpiresAt(inspectionExpiresAt)
        .setUpdatedAt(now)
        .setVersion(vehicle.version() + 1);
    SqlArgs args{id};
    co_await updateRows(db_, change, kWhereId, args);
}

QCoro::Task<void> VehicleRepository::setPhotoPath(QString id, std::optional<QString> photoPath)
{
    // Loaded for its version, and so that an unknown id throws instead of updating no row
    // unnoticed.
    const Vehicle vehicle = co_await requireAnyRow(id);
    const DateTime now = clock_.now();
    VehiclesCompanion change;
    change.setPhotoPath(photoPath).setUpdatedAt(now).setVersion(vehicle.version() + 1);
    SqlArgs args{id};
    co_await updateRows(db_, change, kWhereId, args);
}

}  // namespace welmora::store
