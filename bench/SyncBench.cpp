#include "BenchLimits.h"
#include "store/files/ProtocolFileStore.h"
#include "store/platform/Clock.h"
#include "store/platform/DiskSync.h"
#include "store/platform/FileSync.h"
#include "store/records/Companions.h"
#include "store/schema/AppDatabase.h"
#include "store/sql/RowWriter.h"
#include "support/Await.h"
#include "support/PhoneClient.h"
#include "sync/core/SyncRepository.h"
#include "sync/core/SyncServer.h"

#include <benchmark/benchmark.h>

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <vector>

using namespace welmora;
using welmora::test::await;

namespace {

constexpr qint64 kPhotoBytes = 4 * 1024 * 1024;

QByteArray photoBytes(int seed)
{
    QByteArray bytes(kPhotoBytes, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 31 + seed);
    }
    return bytes;
}

// A support directory with its database.
struct Store {
    QTemporaryDir dir;
    store::DataDir dataDir{dir.path()};
    store::AppDatabase db{dataDir};
    store::UtcClock clock;
    sync::SyncRepository repo{db, store::ProtocolFileStore(dataDir), clock};
};

// 1,000 records (clients, vehicles, draft protocols with damage markers) and
// 100 photos of 4 MB on disk.
void fill(Store& s)
{
    const auto t = s.clock.now();
    for (int i = 0; i < 200; ++i) {
        const QString n = QString::number(i);
        await(store::insertRow(
            s.db,
            store::ClientsCompanion::insert("c" + n, t, t, "Klient " + n).setPhone("600" + n)));
        await(store::insertRow(s.db, store::VehiclesCompanion::insert("v" + n, t, t, "WX " + n)));
        await(store::insertRow(
            s.db, store::ProtocolsCompanion::insert("p" + n, t, t, "v" + n, "c" + n,
                                                    store::ProtocolKind::issue, "WYD/2026/" + n)));
        for (int m = 0; m < 2; ++m) {
            await(store::insertRow(
                s.db, store::DamageMarkersCompanion::insert(
                          QString("m%1-%2").arg(i).arg(m), t, t, "p" + n, store::DamageView::top,
                          store::DamageKind::dent, 0.25 * m, 0.5)));
        }
    }
    for (int i = 0; i < 100; ++i) {
        const QString protocol = "p" + QString::number(i);
        const QString path =
            s.dataDir.filePath(QString("photos/2026/%1/f%2.jpg").arg(protocol).arg(i));
        QDir().mkpath(QFileInfo(path).path());
        const QByteArray bytes = photoBytes(i);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        const QString hash = QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        await(store::insertRow(s.db, store::PhotosCompanion::insert("f" + QString::number(i), t, t,
                                                                    protocol, path, hash, t)));
    }
}

// The whole desktop side of a sync of everything from one store into another:
// manifest, export of each item through its wire form, import of each.
void BM_SyncExportAndImport1000RecordsAnd100Photos(benchmark::State& state)
{
    Store from;
    fill(from);
    for (auto _ : state) {
        state.PauseTiming();
        auto to = std::make_unique<Store>();
        state.ResumeTiming();
        const std::vector<sync::ManifestEntry> entries = await(from.repo.buildManifest(), 600000);
        qint64 bytes = 0;
        for (const sync::ManifestEntry& entry : entries) {
            const std::optional<sync::SyncItem> item = await(from.repo.exportItem(entry.id));
            const sync::SyncItem received = sync::parseSyncItem(item->payload, item->encodedMeta());
            await(to->repo.applyItem(received));
            bytes += item->payload.size();
        }
        state.counters["items"] = static_cast<double>(entries.size());
        state.SetBytesProcessed(state.bytes_processed() + bytes);
        state.PauseTiming();
        to.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SyncExportAndImport1000RecordsAnd100Photos)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(2));

// A loopback HTTP endpoint that reads a request with its body into memory
// and answers 200: the baseline that the sync upload is measured against.
// It does what a careful server does with a body of announced length: the
// header is looked for until it is found, then room for the whole body is
// made at once and each read is appended to it, so the baseline costs the
// same however the bytes come in and never copies the body again.
// Given a folder, it also stores each body there as a plain upload server
// that keeps what it answered for would: into a new file, made durable,
// renamed into place and the folder's entry made durable, before the answer.
class PlainHttpSink : public QObject {
public:
    explicit PlainHttpSink(QString folder = {}) : folder_(std::move(folder))
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                auto* request = new Request;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    if (request->length < 0) {
                        request->head += socket->readAll();
                        const qsizetype end = request->head.indexOf("\r\n\r\n");
                        if (end < 0) {
                            return;
                        }
                        const QByteArray& h = request->head;
                        const qsizetype at = h.indexOf("Content-Length: ");
                        request->length =
                            h.mid(at + 16, h.indexOf("\r\n", at) - at - 16).toLongLong();
                        request->body.reserve(request->length);
                        request->body.append(h.constData() + end + 4, h.size() - end - 4);
                        request->head.clear();
                    } else {
                        request->body.append(socket->readAll());
                    }
                    if (request->body.size() >= request->length) {
                        if (!folder_.isEmpty() && !store(request->body)) {
                            socket->abort();
                            return;
                        }
                        socket->write(
                            "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                        socket->disconnectFromHost();
                    }
                });
                connect(socket, &QTcpSocket::disconnected, socket, [socket, request] {
                    delete request;
                    socket->deleteLater();
                });
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }

private:
    struct Request {
        QByteArray head;
        QByteArray body;
        qint64 length = -1;  // the announced body length, once the header is in
    };

    bool store(const QByteArray& body)
    {
        const QString name = QDir(folder_).filePath(QString("upload-%1").arg(stored_++));
        QFile file(name + ".part");
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            file.write(body) != body.size() || !store::syncToDisk(file)) {
            return false;
        }
        file.close();
        return QFile::rename(name + ".part", name + ".jpg") && !store::syncFolderEntries(folder_);
    }

    QString folder_;
    int stored_ = 0;
    QTcpServer server_;
};

// Uploads a 4 MB body to `sink` for each iteration.
void uploadTo(PlainHttpSink& sink, benchmark::State& state)
{
    test::PhoneClient client(QString(R"({"p":%1,"t":"x"})").arg(sink.port()));
    const QByteArray body = photoBytes(1);
    const QByteArray request = client.build("PUT", "/upload", body, {});
    for (auto _ : state) {
        const test::PhoneReply reply = await(client.raw(request));
        if (reply.status != 200) {
            state.SkipWithError("no reply");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kPhotoBytes);
}

void BM_PlainLoopbackHttpUpload4MB(benchmark::State& state)
{
    PlainHttpSink sink;
    uploadTo(sink, state);
}
BENCHMARK(BM_PlainLoopbackHttpUpload4MB)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::minTime(2.0));

// The same plain upload, stored on the disk as durably as the sync server
// stores a photo before it answers.
void BM_PlainLoopbackHttpDurableUpload4MB(benchmark::State& state)
{
    QTemporaryDir folder;
    PlainHttpSink sink(folder.path());
    uploadTo(sink, state);
}
BENCHMARK(BM_PlainLoopbackHttpDurableUpload4MB)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::minTime(2.0));

// The same photo through the sync server: encrypted, authenticated, checked,
// written to disk and stored as a row. The timed part is the one the
// baseline times: sending the built request and reading the reply (here also
// opening it).
void BM_SyncPhotoUpload4MB(benchmark::State& state)
{
    Store s;
    const auto t = s.clock.now();
    await(store::insertRow(s.db, store::ClientsCompanion::insert("c", t, t, "Klient")));
    await(store::insertRow(s.db, store::VehiclesCompanion::insert("v", t, t, "WX 1")));
    await(store::insertRow(s.db, store::ProtocolsCompanion::insert(
                                     "p", t, t, "v", "c", store::ProtocolKind::issue, "WYD/1")));
    sync::SyncServer server(
        std::make_shared<sync::SyncRepository>(s.db, store::ProtocolFileStore(s.dataDir), s.clock),
        "desk", "bench", s.clock);
    const sync::PairingSession session = await(server.start("127.0.0.1", QHostAddress::LocalHost));
    test::PhoneClient phone(session.qrText());
    await(phone.hello());
    const QByteArray bytes = photoBytes(2);
    int n = 0;
    for (auto _ : state) {
        const QString id = QString("f%1").arg(n++);
        const QJsonObject meta{{"id", id},
                               {"type", "photo"},
                               {"version", 1},
                               {"updatedAt", "2026-03-14T10:00:00Z"},
                               {"fields", QJsonObject{{"createdAt", "2026-03-14T10:00:00Z"},
                                                      {"updatedAt", "2026-03-14T10:00:00Z"},
                                                      {"protocolId", "p"},
                                                      {"appTimestamp", "2026-03-14T10:00:00Z"}}}};
        // The phone's own work (hashing and sealing the photo) is not the
        // server's: like the baseline's request, it is built before the clock runs.
        state.PauseTiming();
        test::PhoneClient::PreparedCall request = phone.preparePut(id, meta, bytes);
        state.ResumeTiming();
        const test::PhoneReply reply = await(phone.send(std::move(request)));
        if (reply.status != 200 || !reply.plaintext.contains("\"accepted\":true")) {
            state.SkipWithError("upload refused");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kPhotoBytes);
}
BENCHMARK(BM_SyncPhotoUpload4MB)->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(2.0));

}  // namespace

namespace {

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return static_cast<double>(fields.value(1).toLongLong()) * 4096.0 / (1024.0 * 1024.0);
}

void spinFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Six photos of 60 MB uploaded at the same time: the resident memory of the
// process before the stand-in phone makes its requests (idle), at its peak,
// and a second after the last reply, when what the requests held should have
// gone back to the system (the phone's requests are dropped by then).
void BM_SyncSixParallel60MBUploadsMemory(benchmark::State& state)
{
    Store s;
    const auto t = s.clock.now();
    await(store::insertRow(s.db, store::ClientsCompanion::insert("c", t, t, "Klient")));
    await(store::insertRow(s.db, store::VehiclesCompanion::insert("v", t, t, "WX 1")));
    await(store::insertRow(s.db, store::ProtocolsCompanion::insert(
                                     "p", t, t, "v", "c", store::ProtocolKind::issue, "WYD/1")));
    QDir().mkpath(s.dataDir.filePath("photos/2026/p"));
    sync::SyncServer server(
        std::make_shared<sync::SyncRepository>(s.db, store::ProtocolFileStore(s.dataDir), s.clock),
        "desk", "bench", s.clock);
    const sync::PairingSession session = await(server.start("127.0.0.1", QHostAddress::LocalHost));
    test::PhoneClient phone(session.qrText());
    await(phone.hello());
    int round = 0;
    for (auto _ : state) {
        spinFor(500);
        const double idle = residentMegabytes();
        std::vector<test::PhoneClient::PreparedCall> calls;
        {
            QByteArray payload(60 * 1024 * 1024, '\0');
            for (qsizetype i = 0; i < payload.size(); i += 4096) {
                payload[i] = static_cast<char>(i / 4096 + round);
            }
            for (int i = 0; i < 6; ++i) {
                const QString id = QString("big%1-%2").arg(round).arg(i);
                const QJsonObject meta{
                    {"id", id},
                    {"type", "photo"},
                    {"version", 1},
                    {"updatedAt", "2026-03-14T10:00:00Z"},
                    {"fields", QJsonObject{{"createdAt", "2026-03-14T10:00:00Z"},
                                           {"updatedAt", "2026-03-14T10:00:00Z"},
                                           {"protocolId", "p"},
                                           {"appTimestamp", "2026-03-14T10:00:00Z"}}}};
                calls.push_back(phone.preparePut(id, meta, payload));
            }
        }
        ++round;
        spinFor(500);
        const double before = residentMegabytes();
        double peak = before;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout,
                         [&peak] { peak = std::max(peak, residentMegabytes()); });
        sampler.start(5);
        int accepted = 0;
        {
            std::vector<QCoro::Task<test::PhoneReply>> uploads;
            for (test::PhoneClient::PreparedCall& call : calls) {
                uploads.push_back(phone.send(std::move(call)));
            }
            calls.clear();
            for (QCoro::Task<test::PhoneReply>& upload : uploads) {
                const test::PhoneReply reply = await(std::move(upload));
                accepted += reply.plaintext.contains("\"accepted\":true") ? 1 : 0;
            }
        }
        sampler.stop();
        spinFor(1000);
        state.counters["rss_idle_MB"] = idle;
        state.counters["rss_peak_MB"] = peak;
        state.counters["rss_after_MB"] = residentMegabytes();

        if (accepted != 6) {
            state.SkipWithError("upload refused");
            break;
        }
    }
}
BENCHMARK(BM_SyncSixParallel60MBUploadsMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
