#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace welmora::services {

// The native file and folder pickers. Real dialogs in the program, fakes in
// tests; awaited, never run in a nested event loop.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // `filters` as "Obrazy (*.png *.jpg *.jpeg)". None when the user cancels.
    virtual QCoro::Task<std::optional<QString>> openFile(QWidget* parent, QString title,
                                                         QString filters) = 0;
    virtual QCoro::Task<std::optional<QStringList>> openFiles(QWidget* parent, QString title,
                                                              QString filters) = 0;
    // `acceptLabel` is the text of the confirming button.
    virtual QCoro::Task<std::optional<QString>> pickFolder(QWidget* parent, QString title,
                                                           QString acceptLabel) = 0;
};

// Opens a file in the system's viewer.
class DocumentOpener {
public:
    virtual ~DocumentOpener() = default;
    // False when no viewer could be started.
    virtual bool open(const QString& path) = 0;
};

// Hands a document to the system's way of sending it (a new e-mail with the
// file attached on Linux).
class DocumentSharer {
public:
    virtual ~DocumentSharer() = default;
    // False when nothing could be started.
    virtual bool share(const QString& path, const QString& subject) = 0;
};

// Ends the program.
class AppExit {
public:
    virtual ~AppExit() = default;
    virtual void exit(int code) = 0;
};

}  // namespace welmora::services
