#pragma once

#include "services/Seams.h"
#include "store/repositories/FirstProtocolMarker.h"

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

// Records the exit codes instead of ending the test program.
class FakeAppExit final : public services::AppExit {
public:
    QList<int> codes;

    void exit(int code) override { codes.append(code); }
};

// Counts the closed protocols it is told of. While `hold` is set, a call
// does not finish until it is cleared, so a caller that waited for the
// marker would never return.
class RecordingFirstProtocolMarker final : public store::FirstProtocolMarker {
public:
    int started = 0;
    int finished = 0;
    bool hold = false;

    QCoro::Task<void> markFirstProtocolOnce() override
    {
        ++started;
        while (hold) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
        ++finished;
    }
};

}  // namespace welmora::test
