#pragma once

#include "store/sql/SqlErrors.h"

#include <string>

namespace welmora::store {

// A value refused before anything was created or written: `argumentName()`
// says which argument ("id", "path"), `value()` holds what was refused.
class InvalidArgumentException : public DataException {
public:
    InvalidArgumentException(QString argumentName, QString value, const QString& message)
        : DataException(message), argumentName_(std::move(argumentName)), value_(std::move(value))
    {
    }
    const QString& argumentName() const { return argumentName_; }
    const QString& value() const { return value_; }

private:
    QString argumentName_;
    QString value_;
};

// A file or folder that could not be read, written or found. `message()` is
// the Polish sentence, `path()` the file, `detail()` what the system said.
class FileSystemException : public DataException {
public:
    FileSystemException(const QString& message, QString path, QString detail = {})
        : DataException(message),
          path_(std::move(path)),
          detail_(std::move(detail)),
          what_(toString().toStdString())
    {
    }
    const QString& path() const { return path_; }
    const QString& detail() const { return detail_; }
    // The message with the path and, when known, the system's reason.
    QString toString() const
    {
        QString text = message() + QStringLiteral(": ") + path_;
        if (!detail_.isEmpty()) {
            text += QStringLiteral(" (") + detail_ + QLatin1Char(')');
        }
        return text;
    }
    // As toString(), so that a log of the error names the file.
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString path_;
    QString detail_;
    std::string what_;
};

}  // namespace welmora::store
