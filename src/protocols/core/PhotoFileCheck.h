#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Whether a file chosen for import is a photo at all, and what the photo step
// says about the files it refused.
namespace welmora::protocols {

enum class PhotoFileKind {
    photo,    // an image reader recognises its content
    empty,    // no bytes at all
    notImage  // bytes that no image reader recognises
};

// Judged by the content, never by the name: a text file named ".jpg" is no
// photo. A recognised image whose data is damaged still counts as a photo.
PhotoFileKind photoFileKind(const QByteArray& bytes);

// "Plik "notatka.jpg" nie jest zdjęciem: …, więc nie został dodany."
QString notAPhotoMessage(const QString& fileName, PhotoFileKind kind);

// The photo step's error box after an import: each refused file's sentence,
// then how many of the chosen files were refused, then the last other
// failure. None when there is nothing to say.
std::optional<QString> importErrorText(const QStringList& refusals, int chosenCount,
                                       const std::optional<QString>& lastFailure);

}  // namespace welmora::protocols
