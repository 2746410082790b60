#pragma once

#include "protocols/core/Sharpness.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Whether a file chosen for import is a photo at all, and what the photo step
// says about the files it refused.
namespace welmora::protocols {

enum class PhotoFileKind {
    photo,    // an image reader recognises its content and tells its size
    empty,    // no bytes at all
    notImage  // bytes that no image reader recognises
};

// Judged by the content, never by the name: a text file named ".jpg" is no
// photo. A recognised image whose data is damaged after its header still
// counts as a photo; one whose size cannot be read does not.
PhotoFileKind photoFileKind(const QByteArray& bytes);
// The same for a file, of which only the header is read; a file that cannot
// be opened is no photo.
PhotoFileKind photoFileKindOfFile(const QString& path);

// What a chosen photo's copy turned out to be.
struct PhotoVerdict {
    PhotoFileKind kind = PhotoFileKind::photo;
    std::optional<SharpnessResult> sharpness;  // for a photo; none without a verdict
};

// Reads the file and judges it: its kind, and for a photo its sharpness.
// Raises FileSystemException when it cannot be read. Meant for a worker thread.
PhotoVerdict judgePhotoFile(const QString& path);

// "Plik "notatka.jpg" nie jest zdjęciem: …, więc nie został dodany."
QString notAPhotoMessage(const QString& fileName, PhotoFileKind kind);

// The photo step's error box after an import: each refused file's sentence,
// then how many of the chosen files were refused, then the last other
// failure. None when there is nothing to say.
std::optional<QString> importErrorText(const QStringList& refusals, int chosenCount,
                                       const std::optional<QString>& lastFailure);

}  // namespace welmora::protocols
