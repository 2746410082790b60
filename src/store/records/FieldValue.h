#pragma once

#include "store/records/DateTime.h"
#include "store/records/Enums.h"
#include "store/schema/TableDef.h"
#include "store/sql/SqlValue.h"

#include <QString>

#include <optional>
#include <utility>
#include <variant>

QT_FORWARD_DECLARE_CLASS(QJsonValue)

namespace welmora::store {

// An enumeration value held by its index; the column's EnumDef gives its name.
struct EnumOrdinal {
    int index = 0;
    bool operator==(const EnumOrdinal&) const = default;
};

// The value of one field in its typed form: null, or the value of the
// column's kind (Text: QString, Integer: qint64, Real: double, Boolean: bool,
// DateTime: DateTime, Enum: EnumOrdinal).
using FieldValue =
    std::variant<std::monostate, QString, qint64, double, bool, DateTime, EnumOrdinal>;

// One slot of a value set: absent, present with a value, or present with
// null. An absent slot leaves its column out of the statement; a present null
// writes NULL.
template <class T>
class Value {
public:
    // Absent.
    Value() = default;
    Value(const T& value) : present_(true), value_(value) {}
    Value(T&& value) : present_(true), value_(std::move(value)) {}
    // Anything a T can be made from implicitly ("text", 5 for a qint64 slot).
    template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Value> &&
             !std::is_same_v<std::remove_cvref_t<U>, T> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> &&
             std::is_convertible_v<U, T>) Value(U&& value)
        : present_(true), value_(T(std::forward<U>(value)))
    {
    }
    // Present with null.
    Value(std::nullopt_t) : present_(true) {}
    // Present: with the value, or with null when there is none.
    Value(std::optional<T> value) : present_(true), value_(std::move(value)) {}

    static Value absent() { return Value(); }
    static Value null() { return Value(std::nullopt); }

    bool isPresent() const { return present_; }
    bool isAbsent() const { return !present_; }
    bool isNull() const { return present_ && !value_; }
    // The value; empty when the slot is absent or holds null.
    const std::optional<T>& value() const { return value_; }

    bool operator==(const Value&) const = default;

private:
    bool present_ = false;
    std::optional<T> value_;
};

// A real number in the shortest form that reads back to the same number; a
// whole number keeps ".0" ("1.0", "0.1", "1e+21", "NaN").
QString formatReal(double value);

// The text form of a field value: a text as it is, null as "null", booleans
// "true"/"false", reals by formatReal, date-times by DateTime::toString,
// enumeration values as "ProtocolKind.return_".
QString formatFieldValue(const FieldValue& value, const ColumnDef& column);

// The JSON form: date-times as milliseconds since the epoch (rounded down),
// enumeration values by name, null as JSON null.
QJsonValue fieldToJson(const FieldValue& value, const ColumnDef& column);

// The stored form: date-times as whole seconds since the epoch (rounded
// down), booleans 1/0, enumeration values by name, null as NULL.
SqlValue fieldToSql(const FieldValue& value, const ColumnDef& column);

// Turns a stored value into the column's typed form (integers into
// date-times and booleans, names into enumeration values). A value that
// does not fit the column gives nothing and a description in `error`.
std::optional<FieldValue> fieldFromSql(const SqlValue& value, const ColumnDef& column,
                                       QString* error);

// Whether a typed value fits the column's kind (null always does).
bool fieldFitsColumn(const FieldValue& value, const ColumnDef& column);

namespace detail {

struct NotNull {};
struct Null {};

// The C++ type of a record field: T, or std::optional<T> for a nullable column.
template <class T, class Nullness>
using FieldT = std::conditional_t<std::is_same_v<Nullness, Null>, std::optional<T>, T>;

template <class T>
struct IsOptional : std::false_type {
};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
};

template <class T>
constexpr ColumnKind columnKindOf()
{
    if constexpr (IsOptional<T>::value) {
        return columnKindOf<typename T::value_type>();
    } else if constexpr (Enumeration<T>) {
        return ColumnKind::Enum;
    } else if constexpr (std::is_same_v<T, QString>) {
        return ColumnKind::Text;
    } else if constexpr (std::is_same_v<T, qint64>) {
        return ColumnKind::Integer;
    } else if constexpr (std::is_same_v<T, double>) {
        return ColumnKind::Real;
    } else if constexpr (std::is_same_v<T, bool>) {
        return ColumnKind::Boolean;
    } else {
        static_assert(std::is_same_v<T, DateTime>, "not a field type");
        return ColumnKind::DateTime;
    }
}

template <class T>
FieldValue toFieldValue(const T& value)
{
    if constexpr (IsOptional<T>::value) {
        return value ? toFieldValue(*value) : FieldValue();
    } else if constexpr (Enumeration<T>) {
        return FieldValue(std::in_place_type<EnumOrdinal>, EnumOrdinal{enumIndex(value)});
    } else {
        return FieldValue(std::in_place_type<T>, value);
    }
}

// The inverse of toFieldValue for a value that fits T (null for optionals).
template <class T>
T fromFieldValue(const FieldValue& value)
{
    if constexpr (IsOptional<T>::value) {
        if (std::holds_alternative<std::monostate>(value)) {
            return std::nullopt;
        }
        return fromFieldValue<typename T::value_type>(value);
    } else if constexpr (Enumeration<T>) {
        return enumFromIndex<T>(std::get<EnumOrdinal>(value).index);
    } else {
        return std::get<T>(value);
    }
}

template <class T>
std::optional<FieldValue> toSlot(const Value<T>& slot)
{
    if (slot.isAbsent()) {
        return std::nullopt;
    }
    return slot.value() ? toFieldValue(*slot.value()) : FieldValue();
}

template <class T>
Value<T> fromSlot(const std::optional<FieldValue>& slot)
{
    if (!slot) {
        return Value<T>();
    }
    if (std::holds_alternative<std::monostate>(*slot)) {
        return Value<T>::null();
    }
    return Value<T>(fromFieldValue<T>(*slot));
}

}  // namespace detail

}  // namespace welmora::store
