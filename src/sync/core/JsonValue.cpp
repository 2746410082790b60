/*
 * Turns JSON parsed by Qt into JsonValue trees and writes such trees out as compact text. Both
 * directions recurse: fromQt converts the children before it wraps them in their parent, while
 * append adds every nested value to one shared buffer that writeJson owns. Nothing is kept between
 * calls.
 */
#include "sync/core/JsonValue.h"

#include "store/records/FieldValue.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

#include <cmath>

namespace welmora::sync {

// Without a text, value_ keeps its default first alternative, which is null. An empty text that is
// present stays a text.
JsonValue::JsonValue(const std::optional<QString>& value)
{
    if (value) {
        value_ = *value;
    }
}

// Throws std::bad_variant_access for a value that is not a number. Integers beyond 2^53 may be
// rounded.
double JsonValue::toDouble() const
{
    if (kind() == Kind::integer) {
        return static_cast<double>(std::get<qint64>(value_));
    }
    return std::get<double>(value_);
}

JsonValue JsonValue::fromQt(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return JsonValue(value.toBool());
    case QJsonValue::Double:
        // Qt keeps whole numbers that fit 64 bits as integers.
        if (value.toVariant().typeId() == QMetaType::LongLong) {
            // 2 ends up here and is written back as 2; 2.5 goes on to the real below.
            return JsonValue(value.toInteger());
        }
        return JsonValue(value.toDouble());
    case QJsonValue::String:
        return JsonValue(value.toString());
    case QJsonValue::Array: {
        Array items;
        for (const QJsonValue& item : value.toArray()) {
            items.push_back(fromQt(item));
        }
        return JsonValue(std::move(items));
    }
    case QJsonValue::Object: {
        Object members;
        // Held in a local because toObject() returns by value: begin() and end() must come from
        // the same object.
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            members.emplace_back(it.key(), fromQt(it.value()));
        }
        return JsonValue(std::move(members));
    }
    // Both become null, so the two can't be told apart after conversion.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return JsonValue();
}

// A linear search: with duplicate keys the first one wins. The pointer leads into `object` and is
// valid only until that vector changes or is destroyed.
const JsonValue* findKey(const JsonValue::Object& object, QStringView key)
{
    for (const auto& [name, value] : object) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

namespace {

void appendText(QByteArray& out, const QString& text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // Bytes of multi-byte UTF-8 characters are 0x80 or more. As a signed char they would be
        // negative and fall into the control character branch below.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (byte < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Each case must use the accessor of its own kind, as std::get throws on another. A kind without a
// case would write nothing and leave broken JSON, such as a key with no value.
void append(QByteArray& out, const JsonValue& value)
{
    switch (value.kind()) {
    case JsonValue::Kind::null:
        out += "null";
        break;
    case JsonValue::Kind::boolean:
        out += value.toBool() ? "true" : "false";
        break;
    case JsonValue::Kind::integer:
        out += QByteArray::number(value.toInteger());
        break;
    case JsonValue::Kind::real: {
        const double number = value.toDouble();
        out += std::isfinite(number) ? store::formatReal(number).toLatin1() : QByteArray("null");
        break;
    }
    case JsonValue::Kind::text:
        appendText(out, value.toText());
        break;
    case JsonValue::Kind::array: {
        out += '[';
        bool first = true;
        for (const JsonValue& item : value.toArray()) {
            if (!first) {
                out += ',';
            }
            first = false;
            append(out, item);
        }
        out += ']';
        break;
    }
    case JsonValue::Kind::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.toObject()) {
            if (!first) {
                out += ',';
            }
            first = false;
            appendText(out, key);
            out += ':';
            append(out, member);
        }
        out += '}';
        break;
    }
    }
}

}  // namespace

QByteArray writeJson(const JsonValue& value)
{
    QByteArray out;
    append(out, value);
    return out;
}

}  // namespace welmora::sync
