#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace welmora::store {

// Reads a web address as typed by a person. A text with a scheme
// ("https://firma.pl/x", "mailto:biuro@firma.pl") is parsed as it stands; a
// text without one ("www.firma.pl", "firma.pl:8080/kontakt") is read as an
// https address. Leading and trailing white space is ignored. Returns none for
// an empty text, for white space inside the address and for anything the URL
// grammar refuses (bad characters, bad escapes, a bad host or port).
std::optional<QUrl> tryParseUri(const QString& text);

}  // namespace welmora::store
