#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace welmora::store {

// How a column is stored and read (see docs/schema.md).
enum class ColumnKind {
    Text,      // TEXT
    Integer,   // INTEGER, 64-bit
    Real,      // REAL
    Boolean,   // INTEGER 1 or 0
    DateTime,  // INTEGER, whole seconds since the Unix epoch
    Enum,      // TEXT, the value's name
};

// A closed list of names stored in a text column, in declaration order.
struct EnumDef {
    QString name;        // "ProtocolKind"
    QStringList values;  // "issue", "return_"
};

struct ColumnDef {
    QString sqlName;    // "created_at"
    QString fieldName;  // "createdAt"
    ColumnKind kind;
    bool nullable;
    std::optional<QString> defaultLiteral;  // as written in SQL: "'local'", "1", "0"
    QString constraint;                     // "UNIQUE", "REFERENCES clients (id) ...", or empty
    std::optional<int> minLength;           // UTF-16 code units
    std::optional<int> maxLength;
    const EnumDef* enumDef = nullptr;

    QString sqlType() const;
    // "name TYPE NOT NULL DEFAULT x CONSTRAINT", the same for CREATE and ADD COLUMN.
    QString declaration() const;
    // NOT NULL, no default, not an enumeration: an insert must carry it.
    bool requiredOnInsert() const;
};

struct TableDef {
    QString sqlName;       // "protocols"
    QString recordName;    // "Protocol"
    QString valueSetName;  // "ProtocolsCompanion"
    std::vector<ColumnDef> columns;

    const ColumnDef* column(QStringView sqlName) const;
    const ColumnDef* columnByField(QStringView fieldName) const;
    int columnIndex(QStringView sqlName) const;
    // "CREATE TABLE IF NOT EXISTS name (col, col, ..., PRIMARY KEY (id));"
    QString createStatement() const;
    // "ALTER TABLE name ADD COLUMN declaration;"
    QString addColumnStatement(QStringView column) const;
    QStringList primaryKey() const { return {QStringLiteral("id")}; }
};

namespace tables {

const TableDef& clients();
const TableDef& vehicles();
const TableDef& protocols();
const TableDef& photos();
const TableDef& amendments();
const TableDef& auditEvents();
const TableDef& companyProfiles();
const TableDef& damageMarkers();
const TableDef& protocolSeals();
const TableDef& reservations();

// The ten tables in creation order.
const std::vector<const TableDef*>& all();
const TableDef* byName(QStringView sqlName);

}  // namespace tables

namespace enums {

const EnumDef& protocolKind();
const EnumDef& protocolStatus();
const EnumDef& photoAngle();
const EnumDef& photoSource();
const EnumDef& auditAction();
const EnumDef& damageView();
const EnumDef& damageKind();
const EnumDef& reservationKind();
const EnumDef& reservationStatus();
const EnumDef& sealKind();

}  // namespace enums

}  // namespace welmora::store
