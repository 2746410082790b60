#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace welmora::store {

// Every enumeration of the program is an `enum class` whose values are
// numbered 0, 1, ... in declaration order, plus an `EnumInfo` specialisation
// that gives its type name and the value names in the same order. The order
// is binding: screens choose labels, tones and filters by a value's index.
// Stored and transmitted forms always use the name, never the index.
template <class E>
struct EnumInfo;

template <class E>
concept Enumeration = std::is_enum_v<E> && requires
{
    EnumInfo<E>::typeName;
    EnumInfo<E>::names;
};

#define WELMORA_ENUM_NAMES(Type, ...)                                                 \
    template <>                                                                       \
    struct EnumInfo<Type> {                                                           \
        static constexpr std::string_view typeName = #Type;                           \
        static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__}); \
    };

namespace detail {
[[noreturn]] void throwUnknownEnumName(std::string_view typeName, QStringView text);

inline QString latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace detail

template <Enumeration E>
constexpr std::size_t enumCount()
{
    return EnumInfo<E>::names.size();
}

// Position in the declaration, counted from 0.
template <Enumeration E>
constexpr int enumIndex(E value)
{
    return static_cast<int>(value);
}

template <Enumeration E>
constexpr E enumFromIndex(int index)
{
    return static_cast<E>(index);
}

// All values in declaration order.
template <Enumeration E>
constexpr std::array<E, enumCount<E>()> enumValues()
{
    std::array<E, enumCount<E>()> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<E>(i);
    }
    return values;
}

template <Enumeration E>
QString enumTypeName()
{
    return detail::latin1(EnumInfo<E>::typeName);
}

// The value's name exactly as declared ("return_", "frontLeft").
template <Enumeration E>
QString enumName(E value)
{
    return detail::latin1(EnumInfo<E>::names[static_cast<std::size_t>(enumIndex(value))]);
}

// The value whose name equals `text` exactly (case matters), if any.
template <Enumeration E>
std::optional<E> enumTryFromName(QStringView text)
{
    const auto& names = EnumInfo<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (QLatin1StringView(names[i].data(), static_cast<qsizetype>(names[i].size())) == text) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

// Like enumTryFromName, but a text that names no value throws DataException.
template <Enumeration E>
E enumFromName(QStringView text)
{
    if (auto value = enumTryFromName<E>(text)) {
        return *value;
    }
    detail::throwUnknownEnumName(EnumInfo<E>::typeName, text);
}

// The text form: "ProtocolKind.return_".
template <Enumeration E>
QString toString(E value)
{
    return enumTypeName<E>() + QLatin1Char('.') + enumName(value);
}

// ---- Stored in the database, by name ----

enum class ProtocolKind { issue, return_ };
WELMORA_ENUM_NAMES(ProtocolKind, "issue", "return_")

enum class ProtocolStatus { draft, finalized };
WELMORA_ENUM_NAMES(ProtocolStatus, "draft", "finalized")

// The first ten values, in this order, are the recommended angles.
enum class PhotoAngle {
    front,
    frontLeft,
    left,
    rearLeft,
    rear,
    rearRight,
    right,
    frontRight,
    interior,
    odometer,
    other,
};
WELMORA_ENUM_NAMES(PhotoAngle, "front", "frontLeft", "left", "rearLeft", "rear", "rearRight",
                   "right", "frontRight", "interior", "odometer", "other")

enum class PhotoSource { camera, imported };
WELMORA_ENUM_NAMES(PhotoSource, "camera", "imported")

// `signed` is a C++ keyword, so that value is spelled `signed_`; its name is "signed".
enum class AuditAction {
    created,
    updated,
    finalized,
    amended,
    exported,
    signed_,
    backedUp,
    restored,
    erased,
};
WELMORA_ENUM_NAMES(AuditAction, "created", "updated", "finalized", "amended", "exported", "signed",
                   "backedUp", "restored", "erased")

enum class DamageView { top, left, right, front, rear };
WELMORA_ENUM_NAMES(DamageView, "top", "left", "right", "front", "rear")

enum class DamageKind { scratch, dent, chip, crack, missing, other };
WELMORA_ENUM_NAMES(DamageKind, "scratch", "dent", "chip", "crack", "missing", "other")

enum class ReservationKind { reservation, service, blocked };
WELMORA_ENUM_NAMES(ReservationKind, "reservation", "service", "blocked")

enum class ReservationStatus { planned, fulfilled, cancelled };
WELMORA_ENUM_NAMES(ReservationStatus, "planned", "fulfilled", "cancelled")

enum class SealKind { seal, amendment };
WELMORA_ENUM_NAMES(SealKind, "seal", "amendment")

// ---- Held in memory only ----

enum class ClientErasureResult { anonymized, hardDeleted };
WELMORA_ENUM_NAMES(ClientErasureResult, "anonymized", "hardDeleted")

enum class PhotoIntegrity { ok, changed, missing };
WELMORA_ENUM_NAMES(PhotoIntegrity, "ok", "changed", "missing")

// Integrity badge by index: none, from before digital signing, confirmed, violated.
enum class ProtocolIntegrityStatus { draft, legacySealed, valid, tampered };
WELMORA_ENUM_NAMES(ProtocolIntegrityStatus, "draft", "legacySealed", "valid", "tampered")

// Pill tone by index: neutral, success, warning, danger.
enum class ComplianceStatus { unset, ok, soon, overdue };
WELMORA_ENUM_NAMES(ComplianceStatus, "unset", "ok", "soon", "overdue")

// Row tone by index: neutral (grey), neutral (blue), warning, danger.
enum class ReturnDue { unset, ok, soon, overdue };
WELMORA_ENUM_NAMES(ReturnDue, "unset", "ok", "soon", "overdue")

// Colour by index: grey, blue, green, amber, red.
enum class StatusTone { neutral, info, success, warning, danger };
WELMORA_ENUM_NAMES(StatusTone, "neutral", "info", "success", "warning", "danger")

// List test by index: every protocol, issues, returns, drafts.
enum class ProtocolsFilter { all, issues, returns, drafts };
WELMORA_ENUM_NAMES(ProtocolsFilter, "all", "issues", "returns", "drafts")

enum class VehicleFleetStatus { available, issued, reserved, service, unavailable };
WELMORA_ENUM_NAMES(VehicleFleetStatus, "available", "issued", "reserved", "service", "unavailable")

enum class FleetEventKind { issue, reservation, service, blocked };
WELMORA_ENUM_NAMES(FleetEventKind, "issue", "reservation", "service", "blocked")

enum class FleetEventOrigin { protocol, reservation };
WELMORA_ENUM_NAMES(FleetEventOrigin, "protocol", "reservation")

enum class CalendarScale { day, week, month };
WELMORA_ENUM_NAMES(CalendarScale, "day", "week", "month")

// The kind of a synchronised record; its name travels on the sync wire.
enum class SyncEntityType {
    client,
    vehicle,
    protocol,
    signature,
    photo,
    amendment,
    damageMarker,
    protocolSeal,
};
WELMORA_ENUM_NAMES(SyncEntityType, "client", "vehicle", "protocol", "signature", "photo",
                   "amendment", "damageMarker", "protocolSeal")

enum class SyncServerEventKind { paired, received, sent, error };
WELMORA_ENUM_NAMES(SyncServerEventKind, "paired", "received", "sent", "error")

}  // namespace welmora::store
