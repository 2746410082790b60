/*
 * Asks for a file's kind only once the file is known to exist, and words a refusal from its bare
 * name and that kind unless it is a photo.
 */
#include "services/PictureFiles.h"

#include "protocols/core/PhotoFileCheck.h"

#include <QFileInfo>

namespace welmora::services {

std::optional<QString> notAPictureRefusal(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists()) {
        return std::nullopt;
    }
    const protocols::PhotoFileKind kind = protocols::photoFileKindOfFile(path);
    if (kind == protocols::PhotoFileKind::photo) {
        return std::nullopt;
    }
    return protocols::notAPhotoMessage(file.fileName(), kind);
}

}  // namespace welmora::services
