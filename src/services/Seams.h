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

// Ends the program.
class AppExit {
public:
    virtual ~AppExit() = default;
    virtual void exit(int code) = 0;
};

}  // namespace welmora::services
