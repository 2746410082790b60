#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace welmora::sync {

// A JSON value whose objects keep their keys in the order they were added,
// and whose numbers remember whether they are whole (written "3") or real
// (written "3.0"). Qt's own JSON types sort object keys and store 1.0 as the
// integer 1, so everything the desktop sends is built from this type; what it
// receives is parsed by Qt and converted.
class JsonValue {
public:
    using Array = std::vector<JsonValue>;
    using Object = std::vector<std::pair<QString, JsonValue>>;

    enum class Kind { null, boolean, integer, real, text, array, object };

    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool value) : value_(value) {}
    JsonValue(int value) : value_(qint64(value)) {}
    JsonValue(qint64 value) : value_(value) {}
    JsonValue(double value) : value_(value) {}
    JsonValue(QString value) : value_(std::move(value)) {}
    JsonValue(const char* value) : value_(QString::fromUtf8(value)) {}
    JsonValue(Array value) : value_(std::move(value)) {}
    JsonValue(Object value) : value_(std::move(value)) {}
    // A text, or null when there is none.
    JsonValue(const std::optional<QString>& value);

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isNull() const { return kind() == Kind::null; }
    bool isNumber() const { return kind() == Kind::integer || kind() == Kind::real; }
    bool isText() const { return kind() == Kind::text; }
    bool isObject() const { return kind() == Kind::object; }

    bool toBool() const { return std::get<bool>(value_); }
    qint64 toInteger() const { return std::get<qint64>(value_); }
    // Any number as a double.
    double toDouble() const;
    const QString& toText() const { return std::get<QString>(value_); }
    const Array& toArray() const { return std::get<Array>(value_); }
    const Object& toObject() const { return std::get<Object>(value_); }

    // Received JSON: objects take Qt's (sorted) key order; a whole number
    // becomes an integer, any other number a real.
    static JsonValue fromQt(const QJsonValue& value);

    bool operator==(const JsonValue& other) const = default;

private:
    std::variant<std::monostate, bool, qint64, double, QString, Array, Object> value_;
};

// The value under `key` in an object, or nullptr when the key is missing.
const JsonValue* findKey(const JsonValue::Object& object, QStringView key);

// Compact UTF-8 JSON text: no spaces, keys in their order, texts escaped as
// JSON requires (quote, backslash and control characters; everything else as
// UTF-8), reals always with a decimal point or an exponent. A real that is
// not finite has no JSON form and is written as null.
QByteArray writeJson(const JsonValue& value);

}  // namespace welmora::sync
