#pragma once

#include "store/sql/SqlErrors.h"

#include <QString>
#include <QStringView>

#include <concepts>
#include <optional>
#include <type_traits>

namespace welmora::store {

// A broken domain rule. The message is a complete Polish sentence that the
// screens show as it stands.
class DomainValidationException : public DataException {
public:
    explicit DomainValidationException(const QString& message) : DataException(message) {}
    // "DomainValidationException: " followed by the message.
    QString toString() const;
};

// Refuses a text longer than `limit` UTF-16 code units; none and shorter texts
// pass unchanged.
std::optional<QString> checkMaxLength(std::optional<QString> value, const QString& label,
                                      int limit);

// True for the characters that trimming removes: Unicode White_Space and U+FEFF.
bool isTrimmedAway(char16_t c);
// The text without leading and trailing White_Space characters and U+FEFF.
QString trimmed(QStringView text);
// The trimmed text, or none when nothing is left.
std::optional<QString> trimToNull(const QString& text);
// The same for an optional text; none stays none.
template <class T>
requires std::same_as<std::remove_cvref_t<T>, std::optional<QString>> std::optional<QString>
trimToNull(T&& text)
{
    return text ? trimToNull(*text) : std::nullopt;
}

// A random UUID of version 4 in canonical lower-case form (36 characters),
// made from the operating system's secure random source.
QString newId();

}  // namespace welmora::store
