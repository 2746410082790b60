#pragma once

#include <QString>

namespace welmora::protocols {

// Print limits of the protocol documents. Lengths count UTF-16 code units.
inline constexpr int kPdfShortTextLimit = 300;
inline constexpr int kPdfLongTextLimit = 2500;
// A run of more than this many code points without a space gets one.
inline constexpr int kPdfLongestUnbrokenRun = 60;

// Writes a space before the code point that makes an unbroken run longer than
// 60 code points, so that the line breaker has somewhere to break. Tab, line
// feed, carriage return, space and no-break space end a run.
QString breakLongWords(const QString& text);

// Cut to 300 code units and "…", then breakLongWords. Values, names, the
// document number, the header and footer lines.
QString limitPdfShortText(const QString& text);
// Cut to 2500 code units and a notice that the full text is in the database,
// then breakLongWords. Equipment, damage and marker notes.
QString limitPdfLongText(const QString& text);

// "1A2B-3C4D-5E6F-7A8B": the first 16 hexadecimal digits in upper case, in
// four groups of four.
QString formatContentSignature(const QString& hexDigest);

}  // namespace welmora::protocols
