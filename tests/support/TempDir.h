#pragma once

#include <QTemporaryDir>

#include "store/files/DataDir.h"

namespace welmora::test {

// A fresh support directory for one test, removed afterwards.
class TempDataDir {
public:
    TempDataDir() : dir_(), dataDir_(dir_.path()) {}
    const store::DataDir& dataDir() const { return dataDir_; }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& rel) const { return dataDir_.filePath(rel); }

private:
    QTemporaryDir dir_;
    store::DataDir dataDir_;
};

}  // namespace welmora::test
