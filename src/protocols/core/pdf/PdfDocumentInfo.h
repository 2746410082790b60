#pragma once

#include <QByteArray>
#include <QString>

namespace welmora::protocols {

// The PDF writer sets no author, so the author is added by an incremental
// update: a new version of the document information dictionary (the old one
// with /Author) and a cross-reference section for it are appended, and the
// original bytes stay as they are. Raises std::runtime_error when the
// document has no information dictionary to update.
QByteArray withPdfAuthor(const QByteArray& pdf, const QString& author);

}  // namespace welmora::protocols
