#include "store/records/UriText.h"

#include <QRegularExpression>

namespace welmora::store {

std::optional<QUrl> tryParseUri(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    for (const QChar c : trimmed) {
        if (c.isSpace() || c.category() == QChar::Other_Control) {
            return std::nullopt;
        }
    }
    // A scheme is letters, digits, '+' and '-' before a ':' that no digit
    // follows, so "localhost:8080" and "firma.pl:8080" are a host and a port.
    static const QRegularExpression scheme(
        QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://|"
                       "^[A-Za-z][A-Za-z0-9+-]*:(?![0-9])"));
    if (scheme.match(trimmed).hasMatch()) {
        QUrl url(trimmed, QUrl::StrictMode);
        if (!url.isValid()) {
            return std::nullopt;
        }
        return url;
    }
    // No scheme: the text starts with a host name, which must be there.
    QUrl url(QStringLiteral("https://") + trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

}  // namespace welmora::store
