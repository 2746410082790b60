#pragma once

#include <QString>

namespace welmora::store {

// The application support directory: every file the program keeps lives below it.
class DataDir {
public:
    explicit DataDir(QString root);

    // The current user's support directory (created when missing).
    static DataDir standard();

    const QString& root() const { return root_; }
    // The path of `relative` below the support directory.
    QString filePath(const QString& relative) const;

private:
    QString root_;
};

}  // namespace welmora::store
