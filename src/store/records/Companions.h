#pragma once

#include "store/records/DateTime.h"
#include "store/records/Enums.h"
#include "store/records/FieldValue.h"
#include "store/records/RowValues.h"
#include "store/schema/ColumnLists.h"
#include "store/schema/TableDef.h"

#include <QString>

#include <utility>

namespace welmora::store {

// The typed value sets, one per table: ClientsCompanion ... ReservationsCompanion.
// Each is a thin typed face of a RowValues of its table, with a setter and a
// getter per column slot (setFullName / fullName) and the slot rowid.
//
// The general form starts with every slot absent:
//     ProtocolsCompanion().setStatus(ProtocolStatus::finalized).setUpdatedAt(now)
// The insert form takes the columns that are NOT NULL without a default as
// arguments, in column order; the other columns may be set afterwards, except
// those the insert form does not accept, whose setters throw std::logic_error:
//     ProtocolsCompanion::insert(id, now, now, vehicleId, clientId, kind, number)
//         .setMileageKm(12000)
// A slot takes a Value<T>: a plain value, std::nullopt for a present null, or
// Value<T>::absent().

namespace detail {

// Absorbs the trailing comma of a generated parameter list.
struct EndOfArgs {};

int columnIndexOfField(const TableDef& table, QStringView field);
[[noreturn]] void refuseAtInsert(const TableDef& table, QStringView field);

}  // namespace detail

#define WELMORA_COMPANION_INDEX(name) \
    static const int index = ::welmora::store::detail::columnIndexOfField(table(), u"" #name)

#define WELMORA_COMPANION_CHECK_Required(name)
#define WELMORA_COMPANION_CHECK_Optional(name)
#define WELMORA_COMPANION_CHECK_Refused(name)                         \
    if (insertForm_) {                                                \
        ::welmora::store::detail::refuseAtInsert(table(), u"" #name); \
    }

#define WELMORA_COMPANION_SETTER(T, name, Name, nullness, role)             \
    Self& set##Name(::welmora::store::Value<T> value)                       \
    {                                                                       \
        WELMORA_COMPANION_CHECK_##role(name) WELMORA_COMPANION_INDEX(name); \
        values_.setSlot(index, ::welmora::store::detail::toSlot(value));    \
        return *this;                                                       \
    }

#define WELMORA_COMPANION_GETTER(T, name, Name, nullness, role)            \
    ::welmora::store::Value<T> name() const                                \
    {                                                                      \
        WELMORA_COMPANION_INDEX(name);                                     \
        return ::welmora::store::detail::fromSlot<T>(values_.slot(index)); \
    }

#define WELMORA_COMPANION_PARAM_Required(T, name) T name,
#define WELMORA_COMPANION_PARAM_Optional(T, name)
#define WELMORA_COMPANION_PARAM_Refused(T, name)
#define WELMORA_COMPANION_PARAM(T, name, Name, nullness, role) \
    WELMORA_COMPANION_PARAM_##role(T, name)

#define WELMORA_COMPANION_ASSIGN_Required(name, Name) companion.set##Name(std::move(name));
#define WELMORA_COMPANION_ASSIGN_Optional(name, Name)
#define WELMORA_COMPANION_ASSIGN_Refused(name, Name)
#define WELMORA_COMPANION_ASSIGN(T, name, Name, nullness, role) \
    WELMORA_COMPANION_ASSIGN_##role(name, Name)

#define WELMORA_DECLARE_COMPANION(Companion, tableFn, COLUMNS)                           \
    class Companion final {                                                              \
    public:                                                                              \
        using Self = Companion;                                                          \
        /* The general form: every slot absent. */                                       \
        Companion() : values_(table()) {}                                                \
        static const TableDef& table() { return tables::tableFn(); }                     \
        /* The insert form, with the columns an insert must carry. */                    \
        static Self insert(                                                              \
            COLUMNS(WELMORA_COMPANION_PARAM)::welmora::store::detail::EndOfArgs = {})    \
        {                                                                                \
            Self companion;                                                              \
            companion.insertForm_ = true;                                                \
            COLUMNS(WELMORA_COMPANION_ASSIGN)                                            \
            return companion;                                                            \
        }                                                                                \
        COLUMNS(WELMORA_COMPANION_SETTER)                                                \
        COLUMNS(WELMORA_COMPANION_GETTER)                                                \
        const ::welmora::store::Value<qint64>& rowid() const { return values_.rowid(); } \
        Self& setRowid(::welmora::store::Value<qint64> value)                            \
        {                                                                                \
            values_.setRowid(std::move(value));                                          \
            return *this;                                                                \
        }                                                                                \
        bool isInsertForm() const { return insertForm_; }                                \
        /* The generic form that the writers take. */                                    \
        const RowValues& values() const { return values_; }                              \
        ColumnValues columnValues() const { return values_.columnValues(); }             \
        QString toString() const { return values_.toString(); }                          \
        bool operator==(const Self& other) const { return values_ == other.values_; }    \
                                                                                         \
    private:                                                                             \
        RowValues values_;                                                               \
        bool insertForm_ = false;                                                        \
    };

WELMORA_DECLARE_COMPANION(ClientsCompanion, clients, WELMORA_CLIENTS_COLUMNS)
WELMORA_DECLARE_COMPANION(VehiclesCompanion, vehicles, WELMORA_VEHICLES_COLUMNS)
WELMORA_DECLARE_COMPANION(ProtocolsCompanion, protocols, WELMORA_PROTOCOLS_COLUMNS)
WELMORA_DECLARE_COMPANION(PhotosCompanion, photos, WELMORA_PHOTOS_COLUMNS)
WELMORA_DECLARE_COMPANION(AmendmentsCompanion, amendments, WELMORA_AMENDMENTS_COLUMNS)
WELMORA_DECLARE_COMPANION(AuditEventsCompanion, auditEvents, WELMORA_AUDIT_EVENTS_COLUMNS)
WELMORA_DECLARE_COMPANION(CompanyProfilesCompanion, companyProfiles,
                          WELMORA_COMPANY_PROFILES_COLUMNS)
WELMORA_DECLARE_COMPANION(DamageMarkersCompanion, damageMarkers, WELMORA_DAMAGE_MARKERS_COLUMNS)
WELMORA_DECLARE_COMPANION(ProtocolSealsCompanion, protocolSeals, WELMORA_PROTOCOL_SEALS_COLUMNS)
WELMORA_DECLARE_COMPANION(ReservationsCompanion, reservations, WELMORA_RESERVATIONS_COLUMNS)

}  // namespace welmora::store
