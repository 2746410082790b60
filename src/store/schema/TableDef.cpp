/*
 * Describes the tables as data and turns those descriptions into SQLite statements. The small
 * helpers build ColumnDef values, makeTable gathers them into a TableDef, and createStatement()
 * and addColumnStatement() both take a column's text from declaration(), so a new file and an
 * upgraded one get the same column definition. Every enumeration and table is a static local of
 * its function, built once at the first call, which lets a table use an enumeration without
 * depending on the order of static initialisation. The references and pointers handed out
 * therefore stay valid while the program runs.
 */
#include "store/schema/TableDef.h"

namespace welmora::store {

// Booleans and times are stored as INTEGER and enumerations as TEXT.
QString ColumnDef::sqlType() const
{
    // There is no default label, so a compiler that checks switches over enumerations can point
    // out a new kind that is not handled here; without a case it would become INTEGER.
    switch (kind) {
    case ColumnKind::Text:
    case ColumnKind::Enum:
        return QStringLiteral("TEXT");
    case ColumnKind::Real:
        return QStringLiteral("REAL");
    case ColumnKind::Integer:
    case ColumnKind::Boolean:
    case ColumnKind::DateTime:
        break;
    }
    return QStringLiteral("INTEGER");
}

// The default and the constraint are pasted in as they are, so they must already be valid SQL. For
// is_deleted the result is: "is_deleted" INTEGER NOT NULL DEFAULT 0 CHECK ("is_deleted" IN (0,
// 1)). Length limits and the permitted enumeration names do not appear in the text, so SQLite does
// not enforce them through it.
QString ColumnDef::declaration() const
{
    QString text = QLatin1Char('"') + sqlName + QStringLiteral("\" ") + sqlType() +
                   (nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    if (defaultLiteral) {
        text += QStringLiteral(" DEFAULT ") + *defaultLiteral;
    }
    if (!constraint.isEmpty()) {
        text += QLatin1Char(' ') + constraint;
    }
    return text;
}

// True for clients.full_name, false for version because of its default 1. Enumeration columns give
// false even when they are NOT NULL without a default, such as protocols.kind, so false does not
// mean that an INSERT may omit the column.
bool ColumnDef::requiredOnInsert() const
{
    return !nullable && !defaultLiteral && kind != ColumnKind::Enum;
}

// The comparison is exact, including case, although SQLite itself ignores case in column names.
// The pointer leads into the columns vector and is valid as long as that vector is neither changed
// nor destroyed.
const ColumnDef* TableDef::column(QStringView name) const
{
    for (const ColumnDef& c : columns) {
        if (c.sqlName == name) {
            return &c;
        }
    }
    return nullptr;
}

// Looks up the C++ name, so "createdAt" is found here and "created_at" only by column().
const ColumnDef* TableDef::columnByField(QStringView name) const
{
    for (const ColumnDef& c : columns) {
        if (c.fieldName == name) {
            return &c;
        }
    }
    return nullptr;
}

// Counts from zero in the order of the definition: in clients, "id" is 0 and "full_name" is 6.
// SQLite puts a column added by ALTER TABLE at the end, so in an upgraded file the position can
// differ from this index.
int TableDef::columnIndex(QStringView name) const
{
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].sqlName == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Each table needs an "id" column, as the primary key is fixed to it. With IF NOT EXISTS the
// statement leaves an existing table as it is, even when columns are absent from it; those need
// addColumnStatement().
QString TableDef::createStatement() const
{
    QStringList parts;
    for (const ColumnDef& c : columns) {
        parts << c.declaration();
    }
    // The two-argument form of arg() fills both places in one pass, so a percent sign inside a
    // column's text is not taken for a place marker.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (%2, PRIMARY KEY (\"id\"));")
        .arg(sqlName, parts.join(QStringLiteral(", ")));
}

// The name must belong to this table, because the result of the lookup is dereferenced. SQLite
// also limits what can be added: a NOT NULL column needs a default other than NULL, and a UNIQUE
// one such as document_number is refused. A nullable column works, for example: ALTER TABLE
// "company_profiles" ADD COLUMN "website_url" TEXT NULL;
QString TableDef::addColumnStatement(QStringView name) const
{
    const ColumnDef* c = column(name);
    Q_ASSERT(c);
    return QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN %2;").arg(sqlName, c->declaration());
}

namespace enums {

// The arguments after the name become the list of permitted values. The object is static because
// columns keep its address in enumDef.
#define WELMORA_ENUM(fn, enumName, ...)                                    \
    const EnumDef& fn()                                                    \
    {                                                                      \
        static const EnumDef def{QStringLiteral(enumName), {__VA_ARGS__}}; \
        return def;                                                        \
    }

// A column's default has to be one of these names in SQL quotes, as 'draft' is for the protocol
// status. Rows hold such names as text, so renaming one here does not change the rows already
// written.
WELMORA_ENUM(protocolKind, "ProtocolKind", "issue", "return_")
WELMORA_ENUM(protocolStatus, "ProtocolStatus", "draft", "finalized")
WELMORA_ENUM(photoAngle, "PhotoAngle", "front", "frontLeft", "left", "rearLeft", "rear",
             "rearRight", "right", "frontRight", "interior", "odometer", "other")
WELMORA_ENUM(photoSource, "PhotoSource", "camera", "imported")
WELMORA_ENUM(auditAction, "AuditAction", "created", "updated", "finalized", "amended", "exported",
             "signed", "backedUp", "restored", "erased")
WELMORA_ENUM(damageView, "DamageView", "top", "left", "right", "front", "rear")
WELMORA_ENUM(damageKind, "DamageKind", "scratch", "dent", "chip", "crack", "missing", "other")
WELMORA_ENUM(reservationKind, "ReservationKind", "reservation", "service", "blocked")
WELMORA_ENUM(reservationStatus, "ReservationStatus", "planned", "fulfilled", "cancelled")
WELMORA_ENUM(sealKind, "SealKind", "seal", "amendment")

#undef WELMORA_ENUM

}  // namespace enums

namespace tables {
namespace {

using K = ColumnKind;

// The fields not listed keep their initial state: no default, no constraint, no length limits and
// no enumeration. The helpers below add these.
ColumnDef col(const char* sql, const char* field, K kind, bool nullable)
{
    return ColumnDef{QString::fromLatin1(sql), QString::fromLatin1(field), kind, nullable};
}

// Takes the column by value and returns the changed copy, so the helpers can be nested in any
// order. The literal is SQL text: a number is written as 1, a string needs its own quotes as in
// 'local'.
ColumnDef withDefault(ColumnDef c, const char* literal)
{
    c.defaultLiteral = QString::fromLatin1(literal);
    return c;
}

// Replaces the constraint and does not append to it, so a column that needs two clauses must get
// them in one string.
ColumnDef withConstraint(ColumnDef c, const char* constraint)
{
    c.constraint = QString::fromLatin1(constraint);
    return c;
}

// An absent bound means no limit on that side, as for the amendment's reason, which has a minimum
// of 1 and no maximum.
ColumnDef withLength(ColumnDef c, std::optional<int> min, std::optional<int> max)
{
    c.minLength = min;
    c.maxLength = max;
    return c;
}

// Enumeration columns made here are NOT NULL. Without a default literal an INSERT has to name the
// column, or SQLite rejects the row.
ColumnDef enumCol(const char* sql, const char* field, const EnumDef& def,
                  const char* defaultLiteral = nullptr)
{
    ColumnDef c = col(sql, field, K::Enum, false);
    // Only the address is kept, so the definition must outlive the column; the functions in enums
    // return static objects, which do.
    c.enumDef = &def;
    if (defaultLiteral) {
        c.defaultLiteral = QString::fromLatin1(defaultLiteral);
    }
    return c;
}

// Puts the six common columns before the table's own. Their order must stay that of
// WELMORA_SYNCED_COLUMNS, since the C++ lists are expected to match position by position.
std::vector<ColumnDef> synced(std::initializer_list<ColumnDef> own)
{
    std::vector<ColumnDef> columns{
        col("id", "id", K::Text, false),
        col("created_at", "createdAt", K::DateTime, false),
        col("updated_at", "updatedAt", K::DateTime, false),
        withDefault(col("version", "version", K::Integer, false), "1"),
        withDefault(col("device_id", "deviceId", K::Text, false), "'local'"),
        withConstraint(withDefault(col("is_deleted", "isDeleted", K::Boolean, false), "0"),
                       "CHECK (\"is_deleted\" IN (0, 1))"),
    };
    columns.insert(columns.end(), own);
    return columns;
}

TableDef makeTable(const char* sql, const char* record, const char* valueSet,
                   std::vector<ColumnDef> columns)
{
    return TableDef{QString::fromLatin1(sql), QString::fromLatin1(record),
                    QString::fromLatin1(valueSet), std::move(columns)};
}

}  // namespace

// Only the name and the phone carry length limits, 1 to 200 and 0 to 40. They are kept in the
// definition alone and are not part of the CREATE TABLE text.
const TableDef& clients()
{
    static const TableDef t =
        makeTable("clients", "Client", "ClientsCompanion",
                  synced({
                      withLength(col("full_name", "fullName", K::Text, false), 1, 200),
                      withLength(col("phone", "phone", K::Text, true), 0, 40),
                      col("email", "email", K::Text, true),
                      col("id_document_number", "idDocumentNumber", K::Text, true),
                      col("notes", "notes", K::Text, true),
                  }));
    return t;
}

const TableDef& vehicles()
{
    static const TableDef t = makeTable(
        "vehicles", "Vehicle", "VehiclesCompanion",
        synced({
            withLength(col("registration_number", "registrationNumber", K::Text, false), 1, 20),
            col("make", "make", K::Text, true),
            col("model", "model", K::Text, true),
            col("vin", "vin", K::Text, true),
            col("production_year", "productionYear", K::Integer, true),
            col("notes", "notes", K::Text, true),
            col("photo_path", "photoPath", K::Text, true),
            col("oc_expires_at", "ocExpiresAt", K::DateTime, true),
            col("ac_expires_at", "acExpiresAt", K::DateTime, true),
            col("inspection_expires_at", "inspectionExpiresAt", K::DateTime, true),
        }));
    return t;
}

// While foreign keys are enforced, RESTRICT stops the deletion of a vehicle or client that a
// protocol still names. UNIQUE covers all rows, so a protocol with is_deleted set to 1 goes on
// occupying its document number.
const TableDef& protocols()
{
    static const TableDef t = makeTable(
        "protocols", "Protocol", "ProtocolsCompanion",
        synced({
            withConstraint(col("vehicle_id", "vehicleId", K::Text, false),
                           "REFERENCES vehicles (id) ON DELETE RESTRICT"),
            withConstraint(col("client_id", "clientId", K::Text, false),
                           "REFERENCES clients (id) ON DELETE RESTRICT"),
            enumCol("kind", "kind", enums::protocolKind()),
            enumCol("status", "status", enums::protocolStatus(), "'draft'"),
            withConstraint(col("document_number", "documentNumber", K::Text, false), "UNIQUE"),
            withConstraint(col("related_protocol_id", "relatedProtocolId", K::Text, true),
                           "REFERENCES protocols (id)"),
            col("mileage_km", "mileageKm", K::Integer, true),
            col("fuel_level", "fuelLevel", K::Text, true),
            col("equipment_notes", "equipmentNotes", K::Text, true),
            col("damage_notes", "damageNotes", K::Text, true),
            col("expected_return_at", "expectedReturnAt", K::DateTime, true),
            col("signature_png_path", "signaturePngPath", K::Text, true),
            col("pdf_path", "pdfPath", K::Text, true),
            col("finalized_at", "finalizedAt", K::DateTime, true),
        }));
    return t;
}

// RESTRICT means that a protocol's row cannot be removed while photos refer to it; the photo rows
// have to go first.
const TableDef& photos()
{
    static const TableDef t =
        makeTable("photos", "Photo", "PhotosCompanion",
                  synced({
                      withConstraint(col("protocol_id", "protocolId", K::Text, false),
                                     "REFERENCES protocols (id) ON DELETE RESTRICT"),
                      col("file_path", "filePath", K::Text, false),
                      col("thumbnail_path", "thumbnailPath", K::Text, true),
                      col("sha256_hash", "sha256Hash", K::Text, false),
                      enumCol("angle", "angle", enums::photoAngle(), "'other'"),
                      enumCol("source", "source", enums::photoSource(), "'camera'"),
                      col("original_exif_timestamp", "originalExifTimestamp", K::DateTime, true),
                      col("app_timestamp", "appTimestamp", K::DateTime, false),
                  }));
    return t;
}

// Amendments are deleted along with their protocol, unlike photos and markers, which block it. A
// seal that names the amendment still stops the deletion, because protocol_seals refers to
// amendments with RESTRICT.
const TableDef& amendments()
{
    static const TableDef t = makeTable(
        "amendments", "Amendment", "AmendmentsCompanion",
        synced({
            withConstraint(col("original_protocol_id", "originalProtocolId", K::Text, false),
                           "REFERENCES protocols (id) ON DELETE CASCADE"),
            withLength(col("reason", "reason", K::Text, false), 1, std::nullopt),
            col("changed_by_name", "changedByName", K::Text, false),
            col("changes_description", "changesDescription", K::Text, false),
        }));
    return t;
}

// The entity type and id form a plain reference without a foreign key, so an event can name a row
// of any table and remains when that row is deleted.
const TableDef& auditEvents()
{
    static const TableDef t =
        makeTable("audit_events", "AuditEvent", "AuditEventsCompanion",
                  {
                      col("id", "id", K::Text, false),
                      col("entity_type", "entityType", K::Text, false),
                      col("entity_id", "entityId", K::Text, false),
                      enumCol("action", "action", enums::auditAction()),
                      col("timestamp", "timestamp", K::DateTime, false),
                      withDefault(col("device_id", "deviceId", K::Text, false), "'local'"),
                      col("details", "details", K::Text, true),
                  });
    return t;
}

// The default id is what lets an insert leave the key out; the row is then stored under 'default'.
const TableDef& companyProfiles()
{
    static const TableDef t =
        makeTable("company_profiles", "CompanyProfile", "CompanyProfilesCompanion",
                  {
                      withDefault(col("id", "id", K::Text, false), "'default'"),
                      withDefault(col("company_name", "companyName", K::Text, false), "''"),
                      col("address_line", "addressLine", K::Text, true),
                      col("tax_id", "taxId", K::Text, true),
                      col("phone", "phone", K::Text, true),
                      col("email", "email", K::Text, true),
                      col("logo_path", "logoPath", K::Text, true),
                      col("pdf_footer_note", "pdfFooterNote", K::Text, true),
                      col("website_url", "websiteUrl", K::Text, true),
                      col("updated_at", "updatedAt", K::DateTime, false),
                  });
    return t;
}

// The coordinates have no CHECK, so SQLite accepts any number in them.
const TableDef& damageMarkers()
{
    static const TableDef t =
        makeTable("damage_markers", "DamageMarker", "DamageMarkersCompanion",
                  synced({
                      withConstraint(col("protocol_id", "protocolId", K::Text, false),
                                     "REFERENCES protocols (id) ON DELETE RESTRICT"),
                      enumCol("view", "view", enums::damageView()),
                      enumCol("kind", "kind", enums::damageKind()),
                      col("x", "x", K::Real, false),
                      col("y", "y", K::Real, false),
                      col("note", "note", K::Text, true),
                  }));
    return t;
}

// Both references use RESTRICT, so a seal holds its protocol and, when it has one, its amendment
// in place. The table does not link kind with amendment_id: SQLite accepts either kind with or
// without an amendment.
const TableDef& protocolSeals()
{
    static const TableDef t =
        makeTable("protocol_seals", "ProtocolSeal", "ProtocolSealsCompanion",
                  {
                      col("id", "id", K::Text, false),
                      withConstraint(col("protocol_id", "protocolId", K::Text, false),
                                     "REFERENCES protocols (id) ON DELETE RESTRICT"),
                      col("sequence", "sequence", K::Integer, false),
                      enumCol("kind", "kind", enums::sealKind()),
                      withConstraint(col("amendment_id", "amendmentId", K::Text, true),
                                     "REFERENCES amendments (id) ON DELETE RESTRICT"),
                      col("prev_hash", "prevHash", K::Text, false),
                      col("payload_hash", "payloadHash", K::Text, false),
                      col("node_hash", "nodeHash", K::Text, false),
                      col("signature", "signature", K::Text, false),
                      col("device_public_key", "devicePublicKey", K::Text, false),
                      col("timestamp", "timestamp", K::DateTime, false),
                      withDefault(col("device_id", "deviceId", K::Text, false), "'local'"),
                  });
    return t;
}

// The client and the end time may be NULL, the vehicle and the start may not. The reference to the
// issued protocol has no ON DELETE clause, so SQLite's default applies and the deletion of a
// protocol still named here fails.
const TableDef& reservations()
{
    static const TableDef t =
        makeTable("reservations", "Reservation", "ReservationsCompanion",
                  synced({
                      withConstraint(col("vehicle_id", "vehicleId", K::Text, false),
                                     "REFERENCES vehicles (id) ON DELETE RESTRICT"),
                      withConstraint(col("client_id", "clientId", K::Text, true),
                                     "REFERENCES clients (id) ON DELETE RESTRICT"),
                      enumCol("kind", "kind", enums::reservationKind()),
                      enumCol("status", "status", enums::reservationStatus(), "'planned'"),
                      col("start_at", "startAt", K::DateTime, false),
                      col("end_at", "endAt", K::DateTime, true),
                      withLength(col("title", "title", K::Text, false), 1, 200),
                      col("notes", "notes", K::Text, true),
                      withConstraint(col("issued_protocol_id", "issuedProtocolId", K::Text, true),
                                     "REFERENCES protocols (id)"),
                  }));
    return t;
}

// A table refers only to itself or to tables earlier in this list, so rows can be inserted table
// by table in this order with foreign keys enforced, and deleted in the reverse order. A new table
// belongs after the ones it references.
const std::vector<const TableDef*>& all()
{
    static const std::vector<const TableDef*> list{
        &clients(),     &vehicles(),        &protocols(),     &photos(),        &amendments(),
        &auditEvents(), &companyProfiles(), &damageMarkers(), &protocolSeals(), &reservations(),
    };
    return list;
}

// Matches the SQL name exactly, so "audit_events" is found and "AuditEvent" gives null, which the
// caller has to check.
const TableDef* byName(QStringView sqlName)
{
    for (const TableDef* t : all()) {
        if (t->sqlName == sqlName) {
            return t;
        }
    }
    return nullptr;
}

}  // namespace tables
}  // namespace welmora::store
