#pragma once

#include "services/Seams.h"

namespace welmora::views {

class QtFileDialogs final : public services::FileDialogs {
public:
    QCoro::Task<std::optional<QString>> openFile(QWidget* parent, QString title,
                                                 QString filters) override;
    QCoro::Task<std::optional<QStringList>> openFiles(QWidget* parent, QString title,
                                                      QString filters) override;
    QCoro::Task<std::optional<QString>> pickFolder(QWidget* parent, QString title,
                                                   QString acceptLabel) override;
};

// xdg-open on Linux (the path as one argument, never through a shell), the
// shell's "open" verb on Windows.
class SystemDocumentOpener final : public services::DocumentOpener {
public:
    bool open(const QString& path) override;
};

// xdg-email with the subject and the file as arguments on Linux (never
// through a shell); on Windows the file shown selected in Explorer, from
// where it can be dropped into a message.
class SystemDocumentSharer final : public services::DocumentSharer {
public:
    bool share(const QString& path, const QString& subject) override;
};

class ProcessExit final : public services::AppExit {
public:
    void exit(int code) override;
};

}  // namespace welmora::views
