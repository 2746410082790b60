#pragma once

#include <QString>

namespace welmora::app {

// The append-only log of errors that escaped: "logs/errors.log" in the support
// directory, with one older file "errors.1.log". Appending never fails.
class ErrorLog {
public:
    static constexpr qint64 kRotateAbove = 524288;

    explicit ErrorLog(QString folder);

    const QString& folder() const { return folder_; }
    QString currentFile() const;
    QString rotatedFile() const;

    // Writes "[local time] [source] error\nstack\n\n" and flushes it to disk.
    // Entries from several threads are written one after another.
    void append(const QString& source, const QString& error, const QString& stack = {}) const;

private:
    QString folder_;
};

// The log the process-wide handlers write to; none until start-up made one.
// Safe from any thread: setting another log (or none) waits until appends
// to the previous one have ended, so it may be destroyed right after.
ErrorLog* installedErrorLog();
void setInstalledErrorLog(ErrorLog* log);
// Appends to the installed log, when there is one.
void appendToInstalledLog(const QString& source, const QString& error, const QString& stack);

}  // namespace welmora::app
