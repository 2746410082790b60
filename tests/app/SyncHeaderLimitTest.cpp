#include "app/ErrorLog.h"
#include "support/SyncFixture.h"
#include "sync/core/SignalWait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>

using namespace welmora;
using test::await;

namespace {

struct Answer {
    QByteArray statusLine;  // empty: closed without a reply
    qint64 closedAfterMs = -1;
};

// Sends `request` over a new connection and reads until the server ends it.
QCoro::Task<Answer> sendAndReadToEnd(quint16 port, QByteArray request)
{
    using namespace std::chrono;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    const auto deadline = steady_clock::now() + seconds(15);
    while (socket.state() != QAbstractSocket::ConnectedState && steady_clock::now() < deadline) {
        co_await sync::waitForSignal(&socket, &QTcpSocket::stateChanged, milliseconds(50));
    }
    QElapsedTimer sent;
    sent.start();
    socket.write(request);
    QByteArray received;
    while (socket.state() == QAbstractSocket::ConnectedState && steady_clock::now() < deadline) {
        received += socket.readAll();
        co_await sync::waitForSignal(&socket, &QTcpSocket::readyRead, milliseconds(20));
    }
    received += socket.readAll();
    Answer answer;
    if (socket.state() != QAbstractSocket::ConnectedState) {
        answer.closedAfterMs = sent.elapsed();
    }
    answer.statusLine = received.left(received.indexOf("\r\n"));
    co_return answer;
}

QByteArray fields(int count, int valueBytes)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        out += "x-pad-" + QByteArray::number(i) + ": " + QByteArray(valueBytes, 'a') + "\r\n";
    }
    return out;
}

}  // namespace

// A header over the limit, whether one field of it or all of them together,
// is answered 431 and the connection ends at once; nothing of it reaches the
// process's error handlers. Just under the limit the request is read (and
// refused for its missing token).
TEST(SyncHeaderLimit, OversizedHeadersAreAnswered431AtOnceAndLeaveNoErrorEntry)
{
    test::TempDataDir logs;
    app::ErrorLog log(logs.filePath("logs"));
    app::setInstalledErrorLog(&log);
    test::SyncServerFixture f;
    const auto port = static_cast<quint16>(f.pairing.port);

    struct Case {
        const char* name;
        QByteArray header;
        const char* status;
    };
    const Case cases[] = {
        {"one field of 70 KiB", fields(1, 70 * 1024), "HTTP/1.1 431"},
        {"129 fields of 1 KiB", fields(129, 1024 - 12), "HTTP/1.1 431"},
        {"one field of 140 KiB", fields(1, 140 * 1024), "HTTP/1.1 431"},
        {"127 fields of 1 KiB", fields(127, 1024 - 12), "HTTP/1.1 401"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray request = "GET /sync/hello HTTP/1.1\r\nHost: x\r\n" + c.header + "\r\n";
        const Answer answer = await(sendAndReadToEnd(port, request));
        EXPECT_TRUE(answer.statusLine.startsWith(c.status)) << answer.statusLine.constData();
        EXPECT_GE(answer.closedAfterMs, 0);
        EXPECT_LT(answer.closedAfterMs, 1000);
    }
    EXPECT_TRUE(f.events.empty());
    EXPECT_FALSE(QFile::exists(log.currentFile()));
    app::setInstalledErrorLog(nullptr);
    // The server goes on serving.
    EXPECT_EQ(await(f.phone().hello()).status, 200);
}
