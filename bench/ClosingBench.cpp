// Closing one protocol with 20 photos of about 4 MB: the photo check, the
// PDF, the files and the commit with its seal, and how long the window
// thread is kept from its events meanwhile.
#include "BenchData.h"
#include "ProtocolServices.h"

#include "protocols/core/ClosingDocuments.h"
#include "protocols/core/ProtocolClosing.h"
#include "protocols/core/ProtocolPdfService.h"
#include "protocols/core/SignatureImage.h"
#include "store/integrity/DeviceIdentity.h"
#include "store/integrity/DeviceKeyStore.h"
#include "store/integrity/SealChainService.h"
#include "store/repositories/ClientRepository.h"
#include "store/repositories/CompanyProfileRepository.h"
#include "store/repositories/DamageMarkerRepository.h"
#include "store/repositories/FirstProtocolMarker.h"
#include "store/repositories/PhotoRepository.h"
#include "store/repositories/ProtocolRepository.h"
#include "store/repositories/ReservationRepository.h"
#include "store/repositories/VehicleRepository.h"
#include "support/Await.h"
#include "support/MemorySecretStore.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

using namespace welmora;

namespace {

// Adds to the base's database, clock, protocols and photos what a closing needs. The base is
// constructed first, so *db and clock are ready for the members here.
struct ClosingBenchServices : bench::ProtocolServices {
    explicit ClosingBenchServices(const bench::BenchData& data)
        : ProtocolServices(data),
          markers(*db, clock),
          reservations(*db, clock),
          clients(*db, clock),
          vehicles(*db, clock),
          profile(*db),
          pdf(data.dataDir()),
          documents(data.dataDir(), pdf),
          dataDir(data.dataDir())
    {
    }

    // Clients and vehicles are left out: the benchmark needs them only to create the draft's
    // parties.
    protocols::ClosingServices closing()
    {
        return protocols::ClosingServices{*db,     protocols, photos, markers, reservations,
                                          profile, documents, clock,  dataDir};
    }

    store::DamageMarkerRepository markers;
    store::ReservationRepository reservations;
    store::ClientRepository clients;
    store::VehicleRepository vehicles;
    store::CompanyProfileRepository profile;
    // Has to stay declared before documents, which is constructed with it; members are initialised
    // in the order of their declaration, not of the initialiser list.
    protocols::ProtocolPdfService pdf;
    protocols::StoreClosingDocuments documents;
    store::DataDir dataDir;
};

// A 4000 x 3000 JPEG with shapes and strong grain: about 4 MB, like a photo
// of a car that compresses badly.
QStringList writeJpegPhotos(const QString& folder, int count)
{
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        // The seed depends on the index alone, so the photos differ from each other but stay the
        // same from run to run, and so does the load that is measured.
        QRandomGenerator random(static_cast<quint32>(i + 1));
        QImage image(4000, 3000, QImage::Format_RGB32);
        {
            // The inner scope ends the painter before the loop below writes to the pixels
            // directly.
            QPainter painter(&image);
            // A new QImage has uninitialised pixels, so the background must cover all of it before
            // the shapes go on top.
            painter.fillRect(image.rect(), QColor(110, 130, 150));
            for (int s = 0; s < 300; ++s) {
                painter.setBrush(
                    QColor::fromRgb(random.bounded(256), random.bounded(256), random.bounded(256)));
                painter.setPen(Qt::NoPen);
                painter.drawEllipse(QPointF(random.bounded(4000), random.bounded(3000)),
                                    random.bounded(20, 400), random.bounded(20, 300));
            }
        }
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // From -20 to 20, the same for all three channels, so a pixel gets lighter or
                // darker. The clamp is needed because qRgb keeps only the low eight bits: 250 + 20
                // would become 14 instead of 255.
                const int grain = static_cast<int>(random.bounded(41)) - 20;
                const QRgb p = line[x];
                line[x] =
                    qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                         std::clamp(qBlue(p) + grain, 0, 255));
            }
        }
        const QString path = folder + QStringLiteral("/photo%1.jpg").arg(i);
        QImageWriter writer(path, "jpeg");
        writer.setQuality(86);
        writer.write(image);
        paths << path;
    }
    return paths;
}

// The strings and the list are taken by value, so that the coroutine owns them across its
// suspensions; `s` is a reference and must outlive the task. Photos are added one at a time, each
// awaited before the next. The returned record is the one read before they were added, and callers
// use its id.
QCoro::Task<store::Protocol> makeDraft(ClosingBenchServices& s, QString clientId, QString vehicleId,
                                       QStringList photoPaths)
{
    store::Protocol draft = co_await s.protocols.createIssueDraft(clientId, vehicleId);
    for (const QString& path : photoPaths) {
        co_await s.photos.addPhoto(store::PhotoAngle::other, path, draft.id());
    }
    co_return draft;
}

// Measures the longest stretch in which the window thread's event loop did
// not get to a 2 ms timer.
class LoopWatch {
public:
    // The timer is a member, so the connection that captures `this` ends with the object.
    LoopWatch()
    {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        longestMs_ = 0;
        // Runs before the timer starts, so that no tick reads a clock that was never started.
        clock_.start();
        timer_.start();
    }
    double stop()
    {
        // Counts the stretch since the last tick as well. If the loop last reached the timer at
        // 100 ms and the work ended at 130 ms without returning to it, those 30 ms would otherwise
        // be lost.
        tick();
        timer_.stop();
        return longestMs_;
    }

private:
    void tick()
    {
        // The time since the previous tick, including the timer's own interval: an idle loop gives
        // about 2 ms, so that is the floor of the result and not a block.
        const double gap = double(clock_.nsecsElapsed()) / 1e6;
        longestMs_ = std::max(longestMs_, gap);
        clock_.restart();
    }

    QTimer timer_;
    QElapsedTimer clock_;
    double longestMs_ = 0;
};

void BM_CloseProtocolWith20Photos(benchmark::State& state)
{
    // Fifty closed pairs, so 100 protocols, and no handover still out. Declared before the
    // services, so that they are destroyed before the temporary directory is removed.
    const bench::BenchData data(0, 50);
    ClosingBenchServices s(data);
    const store::Client client = test::await(s.clients.create(QStringLiteral("Jan Kowalski")));
    // Outside the generated plates, which run from WX 10000 to WX 10199.
    const store::Vehicle vehicle = test::await(s.vehicles.create(QStringLiteral("WX 12345")));
    const QStringList sources =
        writeJpegPhotos(data.dataDir().filePath(QStringLiteral("source")), 20);
    qint64 bytes = 0;
    for (const QString& path : sources) {
        bytes += QFile(path).size();
    }
    const QByteArray signature =
        *protocols::exportSignaturePng({{QPointF(10, 10), QPointF(200, 60), QPointF(320, 30)}});
    double longestBlock = 0;
    for (auto _ : state) {
        // Manual time already leaves the draft out of the reported time; the pause keeps it out of
        // the CPU time too.
        state.PauseTiming();
        // Every closing has a draft of its own, with the same 20 files added.
        const store::Protocol draft = test::await(makeDraft(s, client.id(), vehicle.id(), sources));
        LoopWatch watch;
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        watch.start();
        // A new ClosingMemory for each closing, so that nothing held in it carries over from the
        // iteration before.
        const store::Protocol closed = test::await(protocols::closeProtocolSequence(
            s.closing(), protocols::ClosingRequest{draft.id(), signature, {}, {}},
            std::make_shared<protocols::ClosingMemory>()));
        // Keeps the worst stretch of all iterations, not a mean, so one long block shows in the
        // counter.
        longestBlock = std::max(longestBlock, watch.stop());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // A closing may return without an exception and still not be finalized; its time would
        // then not be that of a full closing.
        if (closed.status() != store::ProtocolStatus::finalized) {
            state.SkipWithError("not closed");
        }
    }
    // The total of the 20 source files, not the size of one: 83,886,080 bytes give 80.
    state.counters["photos_MB"] = double(bytes) / (1 << 20);
    state.counters["window_block_ms"] = longestBlock;
}
// UseManualTime makes the library report the times given to SetIterationTime. The fixed count
// stops it from repeating the closing until a minimum time is reached.
BENCHMARK(BM_CloseProtocolWith20Photos)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(3));

}  // namespace
