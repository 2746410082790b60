#pragma once

#include "services/Seams.h"
#include "support/RecordingFirstProtocolMarker.h"

#include <QCoro/QCoroTimer>

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <deque>
#include <optional>

namespace welmora::test {

// File pickers that answer from queues set up by the test, at once and
// without a window. An empty queue answers as if the user had cancelled.
class FakeFileDialogs final : public services::FileDialogs {
public:
    enum class Kind { openFile, openFiles, pickFolder };
    struct Call {
        Kind kind;
        QString title;
        // The filters of a file picker, the accept label of a folder picker.
        QString detail;
    };

    std::deque<std::optional<QString>> fileAnswers;
    std::deque<std::optional<QStringList>> filesAnswers;
    std::deque<std::optional<QString>> folderAnswers;
    QList<Call> calls;

    QCoro::Task<std::optional<QString>> openFile(QWidget* parent, QString title,
                                                 QString filters) override;
    QCoro::Task<std::optional<QStringList>> openFiles(QWidget* parent, QString title,
                                                      QString filters) override;
    QCoro::Task<std::optional<QString>> pickFolder(QWidget* parent, QString title,
                                                   QString acceptLabel) override;

    // What the pickers were asked: the filters of the file pickers and the
    // accept labels of the folder pickers, in the order of the calls.
    QStringList filtersAsked() const;
    QStringList acceptLabelsAsked() const;
};

// Records the paths it was asked to open; succeeds unless told otherwise.
class FakeDocumentOpener final : public services::DocumentOpener {
public:
    QStringList opened;
    bool succeeds = true;

    bool open(const QString& path) override
    {
        opened.append(path);
        return succeeds;
    }
};

// Records what it was asked to send; succeeds unless told otherwise.
class FakeDocumentSharer final : public services::DocumentSharer {
public:
    struct Shared {
        QString path;
        QString subject;
    };
    QList<Shared> shared;
    bool succeeds = true;

    bool share(const QString& path, const QString& subject) override
    {
        shared.append(Shared{path, subject});
        return succeeds;
    }
};

// Records the exit codes instead of ending the test program.
class FakeAppExit final : public services::AppExit {
public:
    QList<int> codes;

    void exit(int code) override { codes.append(code); }
};

}  // namespace welmora::test
