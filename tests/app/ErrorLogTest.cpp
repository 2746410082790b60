/*
 * Tests error logging on real files in temporary folders: the shape of an entry, rotation at the
 * size limit, a folder that cannot be made, and appends from several threads. The handler tests
 * work through state shared by the whole process, the installed log and Qt's message handler. Each
 * of them therefore clears the installed log before its own log object is destroyed, and those
 * that replace the message handler put the original back. The last test checks the telemetry
 * marker files against a clock set by hand.
 */
#include "app/ErrorHandlers.h"
#include "app/ErrorLog.h"
#include "app/TelemetryClient.h"
#include "support/Await.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

using namespace welmora;

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the tests.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT_TRUE leaves only this helper; the calling test goes on. The file is closed on
// return, so the bytes are there for the next reader.
void writeBytes(const QString& path, qint64 size, char fill)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, fill));
}

}  // namespace

TEST(ErrorLog, EntryHasTimeSourceMessageAndAnEmptyStackLine)
{
    test::TempDataDir dir;
    app::ErrorLog log(dir.filePath("logs"));
    log.append("zone", "Coś poszło nie tak");
    log.append("platform", "drugi", "at frame 1");
    const QString text = QString::fromUtf8(readAll(log.currentFile()));
    // Without a stack the message is followed by three line ends: its own, that of the empty stack
    // line, and the blank line closing the entry. With a stack, "at frame 1" fills the middle
    // line. The fraction of a second may have three or six digits.
    static const QRegularExpression pattern(
        "^\\[\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})?\\] \\[zone\\] Coś poszło "
        "nie tak\\n\\n\\n"
        "\\[[^\\]]+\\] \\[platform\\] drugi\\nat frame 1\\n\\n$");
    EXPECT_TRUE(pattern.match(text).hasMatch()) << text.toStdString();
}

TEST(ErrorLog, RotatesOnlyAboveTheLimit)
{
    struct Case {
        qint64 size;
        bool rotated;
    };
    // A file of exactly kRotateAbove bytes stays; one byte more rotates it.
    for (const Case c :
         {Case{app::ErrorLog::kRotateAbove, false}, Case{app::ErrorLog::kRotateAbove + 1, true}}) {
        test::TempDataDir dir;
        app::ErrorLog log(dir.filePath("logs"));
        // Nothing has been logged yet, so the test makes the folder itself before it plants the
        // two files.
        QDir().mkpath(log.folder());
        writeBytes(log.currentFile(), c.size, 'a');
        writeBytes(log.rotatedFile(), 10, 'o');
        log.append("zone", "nowy");
        const QByteArray current = readAll(log.currentFile());
        if (c.rotated) {
            // An entry begins with "[", the planted file with "a", so the first byte tells whether
            // the old content is gone.
            EXPECT_TRUE(current.startsWith('[')) << "the new entry starts a new file";
            EXPECT_EQ(readAll(log.rotatedFile()).size(), c.size)
                << "the old file replaced errors.1.log";
        } else {
            EXPECT_GT(current.size(), c.size);
            EXPECT_EQ(readAll(log.rotatedFile()), QByteArray(10, 'o'));
        }
    }
}

TEST(ErrorLog, UnwritableFolderIsSwallowed)
{
    test::TempDataDir dir;
    writeBytes(dir.filePath("logs"), 1, 'x');  // a file where the folder should be
    app::ErrorLog log(dir.filePath("logs"));
    log.append("zone", "lost");  // must not throw
    // The single byte is still there: append() neither replaced the file nor wrote into it.
    EXPECT_EQ(readAll(dir.filePath("logs")), QByteArray(1, 'x'));
}

namespace {
// A global, because a Qt message handler is a plain function pointer and cannot capture a local
// counter.
int g_previousCalls = 0;
void previousHandler(QtMsgType, const QMessageLogContext&, const QString&)
{
    ++g_previousCalls;
}
void quietHandler(QtMsgType, const QMessageLogContext&, const QString&) {}
}  // namespace

TEST(ErrorHandlers, ToolkitErrorIsLoggedOnceAndPassedOn)
{
    test::TempDataDir dir;
    app::ErrorLog log(dir.filePath("logs"));
    app::setInstalledErrorLog(&log);
    // Installed before the toolkit handler, which is to find this one in place and pass messages
    // on to it.
    const QtMessageHandler original = qInstallMessageHandler(previousHandler);
    app::installToolkitErrorHandler();
    qCritical("malowanie nie powiodło się");
    qInstallMessageHandler(original);
    app::setInstalledErrorLog(nullptr);

    EXPECT_EQ(g_previousCalls, 1);
    const QString text = QString::fromUtf8(readAll(log.currentFile()));
    EXPECT_EQ(text.count("[qt] malowanie nie powiodło się"), 1);
}

TEST(ErrorHandlers, ExceptionInAnEventHandlerIsLoggedAsPlatformError)
{
    test::TempDataDir dir;
    app::ErrorLog log(dir.filePath("logs"));
    app::setInstalledErrorLog(&log);
    struct Throwing : QObject {
        bool event(QEvent*) override { throw std::runtime_error("handler failed"); }
    } target;
    QEvent event(QEvent::User);
    // event() throws, yet sendEvent() returns true: the exception is caught on the way and does
    // not reach the test.
    EXPECT_TRUE(QCoreApplication::sendEvent(&target, &event));
    app::setInstalledErrorLog(nullptr);
    EXPECT_TRUE(
        QString::fromUtf8(readAll(log.currentFile())).contains("[platform] handler failed"));
}

TEST(ErrorLog, ThreadsMeetingAFullFileRotateItOnceAndLoseNoEntry)
{
    // The file is over the limit when eight threads report at the same
    // moment: exactly one of them rotates, and every entry stays whole.
    constexpr int kThreads = 8;
    constexpr int kEntries = 20;
    const QString filler(1000, QLatin1Char('x'));
    test::TempDataDir dir;
    app::ErrorLog log(dir.filePath("logs"));
    QDir().mkpath(log.folder());
    writeBytes(log.currentFile(), app::ErrorLog::kRotateAbove + 1, 'a');
    writeBytes(log.rotatedFile(), 10, 'o');
    // Holds each thread until all eight have arrived, so that their first appends compete for the
    // rotation.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing it; the rest is
        // shared by reference and outlives the threads, which are joined below.
        threads.emplace_back([&log, &filler, &start, t] {
            start.arrive_and_wait();
            for (int i = 0; i < kEntries; ++i) {
                log.append("qt", QStringLiteral("w%1-%2 ").arg(t).arg(i) + filler);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    // A second rotation would have put entries here in place of the planted bytes.
    EXPECT_EQ(readAll(log.rotatedFile()), QByteArray(app::ErrorLog::kRotateAbove + 1, 'a'));
    const QString text = QString::fromUtf8(readAll(log.currentFile()));
    static const QRegularExpression entry(
        "\\[[0-9T:.-]+\\] \\[qt\\] w(\\d+)-(\\d+) x{1000}\\n\\n\\n");
    QSet<QString> seen;
    qsizetype end = 0;
    for (auto it = entry.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Each entry must begin where the one before ended, so a torn or mixed entry shows up as a
        // gap. Together with the check that the last one ends at the end of the text, this covers
        // the whole file.
        EXPECT_EQ(m.capturedStart(), end) << "torn or foreign text at " << end;
        end = m.capturedEnd();
        seen.insert(m.captured(1) + QLatin1Char('-') + m.captured(2));
    }
    EXPECT_EQ(end, text.size());
    // The set holds pairs such as "3-17", so 8 threads with 20 entries each must give 160
    // different ones.
    EXPECT_EQ(seen.size(), kThreads * kEntries);
}

TEST(ErrorHandlers, ALogTakenAwayWhileThreadsReportIsNoLongerWritten)
{
    test::TempDataDir dir;
    auto log = std::make_unique<app::ErrorLog>(dir.filePath("logs"));
    app::setInstalledErrorLog(log.get());
    const QtMessageHandler original = qInstallMessageHandler(quietHandler);
    app::installToolkitErrorHandler();

    std::atomic<bool> stop = false;
    std::atomic<int> reported = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (!stop) {
                qCritical("wątek w tle");
                ++reported;
            }
        });
    }
    // Waits until the threads are well under way, so that the log is removed in the middle of
    // their reports.
    ASSERT_TRUE(test::waitUntil([&] { return reported > 200; }));
    // At exit: the log goes while the threads still report.
    app::setInstalledErrorLog(nullptr);
    // Read while the threads still report. The comparison at the end holds only if no append was
    // still running when setInstalledErrorLog() returned.
    const QByteArray written = readAll(log->currentFile());
    log.reset();
    const int after = reported;
    // Another 200 reports after the log was destroyed show that the handler copes without one.
    ASSERT_TRUE(test::waitUntil([&] { return reported > after + 200; }));
    stop = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Put back only after the threads have ended; until then quietHandler swallows their messages.
    qInstallMessageHandler(original);

    EXPECT_GT(written.count("[qt] wątek w tle"), 0);
    // The path is spelled out because the log object that could name it is gone.
    EXPECT_EQ(readAll(dir.filePath("logs/errors.log")), written);
}

TEST(TelemetryClient, WritesTheMarkerOnceInUtc)
{
    test::TempDataDir dir;
    store::ManualClock clock(store::DateTime::utcTime(2026, 3, 14, 8, 5, 17, 123));
    app::TelemetryClient client(dir.dataDir(), clock);
    test::await(app::markFirstLaunchOnce(client));
    const QString path = dir.filePath(app::kFirstLaunchMarker);
    EXPECT_EQ(readAll(path), "2026-03-14T08:05:17.123Z");
    // With an hour between the two events, each marker must show its own time: 08:05 for the
    // launch, 09:05 for the protocol. Marking the second leaves the first file as it was.
    clock.advanceSecs(3600);
    test::await(client.markFirstProtocolOnce());
    test::await(client.markFirstProtocolOnce());
    EXPECT_EQ(readAll(path), "2026-03-14T08:05:17.123Z");
    EXPECT_EQ(readAll(dir.filePath(app::kFirstProtocolMarker)), "2026-03-14T09:05:17.123Z");
}
