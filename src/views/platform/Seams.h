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

class ProcessExit final : public services::AppExit {
public:
    void exit(int code) override;
};

}  // namespace welmora::views
