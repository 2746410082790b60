/*
 * Builds full paths below one cleaned root folder; standard() takes that root from Qt's per-user
 * application data location and creates it first.
 */
#include "store/files/DataDir.h"

#include <QDir>
#include <QStandardPaths>

namespace welmora::store {

DataDir::DataDir(QString root) : root_(QDir::cleanPath(std::move(root))) {}

DataDir DataDir::standard()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(path);
    return DataDir(path);
}

QString DataDir::filePath(const QString& relative) const
{
    return QDir(root_).filePath(relative);
}

}  // namespace welmora::store
