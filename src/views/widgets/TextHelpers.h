#pragma once

#include "store/records/PolishPlural.h"
#include "store/records/UriText.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace welmora::views {

// The Polish form of a counted noun: `one` for 1, `few` for 2-4, 22-24, ...
// (but not 12-14), `many` for everything else, 0 and 11-21 included.
// A negative count takes the form of its magnitude.
using store::polishPlural;

// Reads a web address as typed by a person (store/records/UriText.h).
using store::tryParseUri;

// The one or two letters of an avatar: "?" for a blank name, the first letter
// of a single word, else the first letters of the first and the last word.
QString initialsOf(const QString& name);

}  // namespace welmora::views
