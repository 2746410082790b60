#pragma once

#include <QString>
#include <QStringList>

#include <system_error>

namespace welmora::store {

// Makes files written earlier without syncing durable in one go: the system
// writes them out, with the folders that name them, before this returns.
// Linux: one syncfs() of the file system that holds `root`; `files` is not
// needed there. Windows: FlushFileBuffers() of each of `files`. Fails with the
// system's error.
std::error_code syncWrittenFiles(const QString& root, const QStringList& files);

// Makes the entries of `folder` (files created, renamed or removed in it)
// durable. Linux: fsync() of the folder; Windows keeps no such state apart
// from the files themselves, so nothing is done there.
std::error_code syncFolderEntries(const QString& folder);

}  // namespace welmora::store
