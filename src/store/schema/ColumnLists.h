/*
 * Expands to code only where a list is used: the including code passes the name of a
 * five-parameter macro as COLUMN, and the list applies it to one column after another. Six of the
 * tables first hand that macro on to WELMORA_SYNCED_COLUMNS and then add their own columns, while
 * the reservations list spells the same six columns out because it gives three of them another
 * insert role. Types are looked up at the place of expansion, so the enumerations, DateTime and
 * the Qt types must be declared there. A type with a comma in its name would be split into two
 * macro arguments.
 */
#pragma once

// The C++ side of the ten table definitions: one list per table, in column
// order, from which the records and the value sets are generated. Each entry
// is COLUMN(Type, field, Field, Nullness, InsertRole):
//   Type        the field's type (QString, qint64, double, bool, DateTime, an enumeration);
//   field/Field the field name, and the same capitalised for setters;
//   Nullness    NotNull or Null (the record then holds std::optional<Type>);
//   InsertRole  Required (an argument of the insert form), Optional (may be set
//               on the insert form) or Refused (always absent at insert).
// The lists must agree with TableDef (names, order, kinds, nullability); a
// test checks that.

#define WELMORA_SYNCED_COLUMNS(COLUMN)                        \
    COLUMN(QString, id, Id, NotNull, Required)                \
    COLUMN(DateTime, createdAt, CreatedAt, NotNull, Required) \
    COLUMN(DateTime, updatedAt, UpdatedAt, NotNull, Required) \
    COLUMN(qint64, version, Version, NotNull, Optional)       \
    COLUMN(QString, deviceId, DeviceId, NotNull, Optional)    \
    COLUMN(bool, isDeleted, IsDeleted, NotNull, Optional)

// The six shared columns come first, so fullName is the seventh of eleven, at index 6 in the
// matching TableDef. On the insert form version, deviceId and isDeleted may be left out because
// the table gives them the defaults 1, 'local' and 0; the id and both times have no default and
// must be passed.
#define WELMORA_CLIENTS_COLUMNS(COLUMN)                                 \
    WELMORA_SYNCED_COLUMNS(COLUMN)                                      \
    COLUMN(QString, fullName, FullName, NotNull, Required)              \
    COLUMN(QString, phone, Phone, Null, Optional)                       \
    COLUMN(QString, email, Email, Null, Optional)                       \
    COLUMN(QString, idDocumentNumber, IdDocumentNumber, Null, Optional) \
    COLUMN(QString, notes, Notes, Null, Optional)

// The photo path and the three expiry dates are Refused, so a new row holds NULL in them until a
// later update sets them. That works only because they are Null columns: a NotNull column without
// a default could not be left out of an INSERT.
#define WELMORA_VEHICLES_COLUMNS(COLUMN)                                       \
    WELMORA_SYNCED_COLUMNS(COLUMN)                                             \
    COLUMN(QString, registrationNumber, RegistrationNumber, NotNull, Required) \
    COLUMN(QString, make, Make, Null, Optional)                                \
    COLUMN(QString, model, Model, Null, Optional)                              \
    COLUMN(QString, vin, Vin, Null, Optional)                                  \
    COLUMN(qint64, productionYear, ProductionYear, Null, Optional)             \
    COLUMN(QString, notes, Notes, Null, Optional)                              \
    COLUMN(QString, photoPath, PhotoPath, Null, Refused)                       \
    COLUMN(DateTime, ocExpiresAt, OcExpiresAt, Null, Refused)                  \
    COLUMN(DateTime, acExpiresAt, AcExpiresAt, Null, Refused)                  \
    COLUMN(DateTime, inspectionExpiresAt, InspectionExpiresAt, Null, Refused)

// The status may be left out because the table fills in 'draft', but kind has no default and so
// must be given. The signature and PDF paths are Refused and start as NULL, whereas finalizedAt
// can be set at insert already. The fuel level is text, unlike the mileage, which is a whole
// number.
#define WELMORA_PROTOCOLS_COLUMNS(COLUMN)                                 \
    WELMORA_SYNCED_COLUMNS(COLUMN)                                        \
    COLUMN(QString, vehicleId, VehicleId, NotNull, Required)              \
    COLUMN(QString, clientId, ClientId, NotNull, Required)                \
    COLUMN(ProtocolKind, kind, Kind, NotNull, Required)                   \
    COLUMN(ProtocolStatus, status, Status, NotNull, Optional)             \
    COLUMN(QString, documentNumber, DocumentNumber, NotNull, Required)    \
    COLUMN(QString, relatedProtocolId, RelatedProtocolId, Null, Optional) \
    COLUMN(qint64, mileageKm, MileageKm, Null, Optional)                  \
    COLUMN(QString, fuelLevel, FuelLevel, Null, Optional)                 \
    COLUMN(QString, equipmentNotes, EquipmentNotes, Null, Optional)       \
    COLUMN(QString, damageNotes, DamageNotes, Null, Optional)             \
    COLUMN(DateTime, expectedReturnAt, ExpectedReturnAt, Null, Optional)  \
    COLUMN(QString, signaturePngPath, SignaturePngPath, Null, Refused)    \
    COLUMN(QString, pdfPath, PdfPath, Null, Refused)                      \
    COLUMN(DateTime, finalizedAt, FinalizedAt, Null, Optional)

// A photo inserted without angle or source gets 'other' and 'camera' from the table's defaults,
// which is why these NotNull columns can be Optional. The EXIF time may be missing, but
// appTimestamp may not, so a row has at least one time of its own besides the common ones. The
// thumbnail path starts as NULL.
#define WELMORA_PHOTOS_COLUMNS(COLUMN)                                             \
    WELMORA_SYNCED_COLUMNS(COLUMN)                                                 \
    COLUMN(QString, protocolId, ProtocolId, NotNull, Required)                     \
    COLUMN(QString, filePath, FilePath, NotNull, Required)                         \
    COLUMN(QString, thumbnailPath, ThumbnailPath, Null, Refused)                   \
    COLUMN(QString, sha256Hash, Sha256Hash, NotNull, Required)                     \
    COLUMN(PhotoAngle, angle, Angle, NotNull, Optional)                            \
    COLUMN(PhotoSource, source, Source, NotNull, Optional)                         \
    COLUMN(DateTime, originalExifTimestamp, OriginalExifTimestamp, Null, Optional) \
    COLUMN(DateTime, appTimestamp, AppTimestamp, NotNull, Required)

// The four own columns are Required because none is nullable and none has a default in the table,
// so there is nothing to fall back on.
#define WELMORA_AMENDMENTS_COLUMNS(COLUMN)                                     \
    WELMORA_SYNCED_COLUMNS(COLUMN)                                             \
    COLUMN(QString, originalProtocolId, OriginalProtocolId, NotNull, Required) \
    COLUMN(QString, reason, Reason, NotNull, Required)                         \
    COLUMN(QString, changedByName, ChangedByName, NotNull, Required)           \
    COLUMN(QString, changesDescription, ChangesDescription, NotNull, Required)

// Events do not take the shared columns: there is no updatedAt, version or isDeleted, so a row has
// no field for marking it changed or deleted. Since deviceId is Refused, an event made through the
// insert form gets the table's default 'local'.
#define WELMORA_AUDIT_EVENTS_COLUMNS(COLUMN)                   \
    COLUMN(QString, id, Id, NotNull, Required)                 \
    COLUMN(QString, entityType, EntityType, NotNull, Required) \
    COLUMN(QString, entityId, EntityId, NotNull, Required)     \
    COLUMN(AuditAction, action, Action, NotNull, Required)     \
    COLUMN(DateTime, timestamp, Timestamp, NotNull, Required)  \
    COLUMN(QString, deviceId, DeviceId, NotNull, Refused)      \
    COLUMN(QString, details, Details, Null, Optional)

// The id is Refused, so the table's default 'default' becomes the key of an inserted row. A second
// plain insert through the same form would therefore meet the primary key of the first, and the
// profile has to be changed by an update. Only updatedAt is Required, since the other columns are
// nullable or have a default.
#define WELMORA_COMPANY_PROFILES_COLUMNS(COLUMN)                  \
    COLUMN(QString, id, Id, NotNull, Refused)                     \
    COLUMN(QString, companyName, CompanyName, NotNull, Optional)  \
    COLUMN(QString, addressLine, AddressLine, Null, Optional)     \
    COLUMN(QString, taxId, TaxId, Null, Optional)                 \
    COLUMN(QString, phone, Phone, Null, Optional)                 \
    COLUMN(QString, email, Email, Null, Optional)                 \
    COLUMN(QString, logoPath, LogoPath, Null, Optional)           \
    COLUMN(QString, pdfFooterNote, PdfFooterNote, Null, Optional) \
    COLUMN(QString, websiteUrl, WebsiteUrl, Null, Optional)       \
    COLUMN(DateTime, updatedAt, UpdatedAt, NotNull, Required)

// View, kind and both coordinates have no default, so a marker cannot be inserted without them;
// only the note may be absent. The coordinates are double here and must stay REAL in the TableDef
// to keep their fractions.
#define WELMORA_DAMAGE_MARKERS_COLUMNS(COLUMN)                 \
    WELMORA_SYNCED_COLUMNS(COLUMN)                             \
    COLUMN(QString, protocolId, ProtocolId, NotNull, Required) \
    COLUMN(DamageView, view, View, NotNull, Required)          \
    COLUMN(DamageKind, kind, Kind, NotNull, Required)          \
    COLUMN(double, x, X, NotNull, Required)                    \
    COLUMN(double, y, Y, NotNull, Required)                    \
    COLUMN(QString, note, Note, Null, Optional)

// The shared columns are not used here, so this list has its own id, timestamp and deviceId.
// Unlike in the audit events, deviceId may be set at insert and falls back to 'local' when it is
// not. The only nullable column is amendmentId, so a seal without an amendment holds NULL there.
#define WELMORA_PROTOCOL_SEALS_COLUMNS(COLUMN)                           \
    COLUMN(QString, id, Id, NotNull, Required)                           \
    COLUMN(QString, protocolId, ProtocolId, NotNull, Required)           \
    COLUMN(qint64, sequence, Sequence, NotNull, Required)                \
    COLUMN(SealKind, kind, Kind, NotNull, Required)                      \
    COLUMN(QString, amendmentId, AmendmentId, Null, Optional)            \
    COLUMN(QString, prevHash, PrevHash, NotNull, Required)               \
    COLUMN(QString, payloadHash, PayloadHash, NotNull, Required)         \
    COLUMN(QString, nodeHash, NodeHash, NotNull, Required)               \
    COLUMN(QString, signature, Signature, NotNull, Required)             \
    COLUMN(QString, devicePublicKey, DevicePublicKey, NotNull, Required) \
    COLUMN(DateTime, timestamp, Timestamp, NotNull, Required)            \
    COLUMN(QString, deviceId, DeviceId, NotNull, Optional)

// Reservations take neither the phone's version nor its device: those three
// common columns, the status and the issued protocol keep their defaults at insert.
#define WELMORA_RESERVATIONS_COLUMNS(COLUMN)                    \
    COLUMN(QString, id, Id, NotNull, Required)                  \
    COLUMN(DateTime, createdAt, CreatedAt, NotNull, Required)   \
    COLUMN(DateTime, updatedAt, UpdatedAt, NotNull, Required)   \
    COLUMN(qint64, version, Version, NotNull, Refused)          \
    COLUMN(QString, deviceId, DeviceId, NotNull, Refused)       \
    COLUMN(bool, isDeleted, IsDeleted, NotNull, Refused)        \
    COLUMN(QString, vehicleId, VehicleId, NotNull, Required)    \
    COLUMN(QString, clientId, ClientId, Null, Optional)         \
    COLUMN(ReservationKind, kind, Kind, NotNull, Required)      \
    COLUMN(ReservationStatus, status, Status, NotNull, Refused) \
    COLUMN(DateTime, startAt, StartAt, NotNull, Required)       \
    COLUMN(DateTime, endAt, EndAt, Null, Optional)              \
    COLUMN(QString, title, Title, NotNull, Required)            \
    COLUMN(QString, notes, Notes, Null, Optional)               \
    COLUMN(QString, issuedProtocolId, IssuedProtocolId, Null, Refused)
