/*
 * Converts single field values between the typed form and their text, JSON and stored forms, with
 * the ColumnDef supplying what the value lacks, such as enumeration names. The three outward
 * conversions go by the alternative the variant holds. fieldFromSql works the other way and goes
 * by the column's kind, reporting a misfit through its result rather than an exception. The
 * enumeration paths need column.enumDef to be set; only fieldFitsColumn treats a missing one as an
 * ordinary answer.
 */
#include "store/records/FieldValue.h"

#include <QJsonValue>

#include <charconv>
#include <algorithm>
#include <cmath>

namespace welmora::store {
namespace {

// Gathers several lambdas into one callable for std::visit, which picks one by overload
// resolution. An alternative of FieldValue that no lambda accepts stops the build.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// QStringList::value gives an empty text for an index outside the list instead of failing;
// fieldFitsColumn is what checks the range.
QString enumValueName(const EnumOrdinal& value, const ColumnDef& column)
{
    Q_ASSERT(column.enumDef);
    return column.enumDef->values.value(value.index);
}

// "1e-07" -> "1e-7", "1e+21" stays.
std::string trimExponent(std::string text)
{
    // std::find rather than std::string::find: GCC 12 warns falsely about the
    // latter's memchr once it is inlined here.
    const auto e = std::find(text.begin(), text.end(), 'e');
    if (e == text.end()) {
        return text;
    }
    std::size_t digits = static_cast<std::size_t>(e - text.begin()) + 1;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) {
        ++digits;
    }
    // At least one digit stays. For "1e-07" digits is 3 after the sign: the 0 there goes, "1e-7"
    // remains and the length test ends the loop. In "1e+21" the 2 stops it at once.
    while (digits + 1 < text.size() && text[digits] == '0') {
        text.erase(digits, 1);
    }
    return text;
}

}  // namespace

QString formatReal(double value)
{
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    }
    // Positional notation in the usual range, exponent notation outside it;
    // either way the shortest digits that read back to the same number.
    const double magnitude = std::fabs(value);
    // Zero needs its own test because it lies below 1e-6. So 0.000001 and 123456.5 are written out
    // in full, while 1e-7 and 1e21 take an exponent.
    const bool positional = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21);
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value,
                      positional ? std::chars_format::fixed : std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    if (positional) {
        // to_chars writes 5.0 as "5"; the added ".0" keeps it apart from the integer 5.
        if (text.find('.') == std::string::npos) {
            text += ".0";
        }
    } else {
        text = trimExponent(std::move(text));
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// An enumeration value gets its type's name in front, while fieldToJson and fieldToSql use the
// bare name. A null and a text "null" look the same here, so the result cannot be parsed back.
QString formatFieldValue(const FieldValue& value, const ColumnDef& column)
{
    return std::visit(
        Overloaded{
            [](std::monostate) { return QStringLiteral("null"); },
            [](const QString& text) { return text; },
            [](qint64 number) { return QString::number(number); },
            [](double number) { return formatReal(number); },
            [](bool flag) { return flag ? QStringLiteral("true") : QStringLiteral("false"); },
            [](const DateTime& time) { return time.toString(); },
            [&column](const EnumOrdinal& e) {
                return column.enumDef->name + QLatin1Char('.') + enumValueName(e, column);
            },
        },
        value);
}

// Keeps the milliseconds that the stored form drops: a moment 1500 ms after the epoch is 1500 here
// and 1 in fieldToSql.
QJsonValue fieldToJson(const FieldValue& value, const ColumnDef& column)
{
    return std::visit(
        Overloaded{
            [](std::monostate) { return QJsonValue(QJsonValue::Null); },
            [](const QString& text) { return QJsonValue(text); },
            [](qint64 number) { return QJsonValue(number); },
            [](double number) { return QJsonValue(number); },
            [](bool flag) { return QJsonValue(flag); },
            [](const DateTime& time) { return QJsonValue(time.msecsSinceEpoch()); },
            [&column](const EnumOrdinal& e) { return QJsonValue(enumValueName(e, column)); },
        },
        value);
}

// Booleans are widened to qint64 because they are stored as integers. fieldFromSql reads the
// results back for the same column, but a date-time returns without its fraction of a second.
SqlValue fieldToSql(const FieldValue& value, const ColumnDef& column)
{
    return std::visit(
        Overloaded{
            [](std::monostate) { return SqlValue(); },
            [](const QString& text) { return SqlValue(text); },
            [](qint64 number) { return SqlValue(number); },
            [](double number) { return SqlValue(number); },
            [](bool flag) { return SqlValue(qint64(flag ? 1 : 0)); },
            [](const DateTime& time) { return SqlValue(time.secsSinceEpoch()); },
            [&column](const EnumOrdinal& e) { return SqlValue(enumValueName(e, column)); },
        },
        value);
}

namespace {

// A whole number held as an integer, or as a real without a fraction.
std::optional<qint64> wholeNumber(const SqlValue& value)
{
    if (const auto* i = std::get_if<qint64>(&value)) {
        return *i;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        // The bound lies just under 2^63, about 9.223e18, so the cast stays within qint64; outside
        // that range it would be undefined. 3.0 gives 3, while 3.5, NaN and infinities give
        // nothing.
        if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9.2e18) {
            return static_cast<qint64>(*d);
        }
    }
    return std::nullopt;
}

// Both texts go into one arg() call, so a "%1" inside the described value is left as it stands.
QString expected(const char* what, const SqlValue& value)
{
    return QStringLiteral("oczekiwano %1, jest %2")
        .arg(QString::fromUtf8(what), describeSqlValue(value));
}

}  // namespace

std::optional<FieldValue> fieldFromSql(const SqlValue& value, const ColumnDef& column,
                                       QString* error)
{
    // A null passes whatever the column's kind; whether the column may hold one is for the caller
    // to settle, as readField does.
    if (isNull(value)) {
        return FieldValue();
    }
    auto fail = [&](QString why) -> std::optional<FieldValue> {
        if (error) {
            *error = std::move(why);
        }
        return std::nullopt;
    };
    switch (column.kind) {
    case ColumnKind::Text:
        if (const auto* text = std::get_if<QString>(&value)) {
            return FieldValue(*text);
        }
        return fail(expected("tekstu", value));
    case ColumnKind::Integer:
        if (auto number = wholeNumber(value)) {
            return FieldValue(std::in_place_type<qint64>, *number);
        }
        return fail(expected("liczby całkowitej", value));
    case ColumnKind::Real:
        if (const auto* d = std::get_if<double>(&value)) {
            return FieldValue(std::in_place_type<double>, *d);
        }
        // A stored 5 becomes 5.0. Beyond 2^53 the nearest double is taken, so the last digits may
        // change.
        if (const auto* i = std::get_if<qint64>(&value)) {
            return FieldValue(std::in_place_type<double>, static_cast<double>(*i));
        }
        return fail(expected("liczby", value));
    case ColumnKind::Boolean:
        // Anything but zero counts as true: a stored 2 reads as true, and fieldToSql would write
        // it back as 1.
        if (const auto* i = std::get_if<qint64>(&value)) {
            return FieldValue(std::in_place_type<bool>, *i != 0);
        }
        if (const auto* d = std::get_if<double>(&value)) {
            return FieldValue(std::in_place_type<bool>, *d != 0);
        }
        return fail(expected("wartości logicznej (0 lub 1)", value));
    case ColumnKind::DateTime:
        if (auto seconds = wholeNumber(value)) {
            return FieldValue(DateTime::fromSecsSinceEpoch(*seconds, false));
        }
        return fail(expected("liczby sekund od 1970-01-01", value));
    case ColumnKind::Enum: {
        Q_ASSERT(column.enumDef);
        if (const auto* text = std::get_if<QString>(&value)) {
            // The match is exact, case included. The position found becomes the index, so the
            // order of `values` must agree with enumIndex and enumFromIndex.
            const qsizetype index = column.enumDef->values.indexOf(*text);
            if (index >= 0) {
                return FieldValue(EnumOrdinal{static_cast<int>(index)});
            }
            return fail(
                QStringLiteral("„%1” nie jest wartością %2").arg(*text, column.enumDef->name));
        }
        return fail(expected("nazwy wartości", value));
    }
    }
    // Reached only when column.kind is none of the enumerators above, since each case returns.
    return fail(expected("wartości", value));
}

// Tests the alternative strictly, without conversion: a qint64 does not fit a Real column, though
// fieldFromSql accepts a stored integer there.
bool fieldFitsColumn(const FieldValue& value, const ColumnDef& column)
{
    switch (column.kind) {
    case ColumnKind::Text:
        return std::holds_alternative<QString>(value) ||
               std::holds_alternative<std::monostate>(value);
    case ColumnKind::Integer:
        return std::holds_alternative<qint64>(value) ||
               std::holds_alternative<std::monostate>(value);
    case ColumnKind::Real:
        return std::holds_alternative<double>(value) ||
               std::holds_alternative<std::monostate>(value);
    case ColumnKind::Boolean:
        return std::holds_alternative<bool>(value) || std::holds_alternative<std::monostate>(value);
    case ColumnKind::DateTime:
        return std::holds_alternative<DateTime>(value) ||
               std::holds_alternative<std::monostate>(value);
    case ColumnKind::Enum:
        if (const auto* e = std::get_if<EnumOrdinal>(&value)) {
            // With three names the indexes 0 to 2 fit and 3 does not.
            return column.enumDef && e->index >= 0 && e->index < column.enumDef->values.size();
        }
        return std::holds_alternative<std::monostate>(value);
    }
    return false;
}

}  // namespace welmora::store
