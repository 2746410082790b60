// The protocol document with 20 photos of 12 megapixels: build time and size.
#include "BenchLimits.h"
#include "protocols/core/ProtocolPdfService.h"
#include "protocols/core/pdf/PdfResources.h"
#include "protocols/core/pdf/ProtocolDocument.h"
#include "store/records/Companions.h"
#include "support/Await.h"
#include "support/RecordFactory.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

using namespace welmora;

// A 4000 x 3000 picture with shapes and grain, so that it compresses about
// as badly as a photo of a car park.
QImage photoLikePicture(quint32 seed)
{
    // The picture depends only on the seed, so a rerun of the same build works on the same pixels,
    // and different seeds give different photos.
    QRandomGenerator random(seed);
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 3000);
    sky.setColorAt(0, QColor(120, 160, 210));
    sky.setColorAt(1, QColor(90, 90, 80));
    painter.fillRect(image.rect(), sky);
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(
            QColor::fromRgb(random.bounded(256), random.bounded(256), random.bounded(256)));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(random.bounded(4000), random.bounded(3000)),
                            random.bounded(20, 400), random.bounded(20, 300));
    }
    // The painter has to let go of the image before the loop below writes to its pixels directly.
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // bounded(17) yields 0 to 16, so the grain runs from -8 to 8. One value shifts all
            // three channels, which changes brightness rather than hue. The clamp matters because
            // qRgb keeps only the low eight bits: 252 + 8 = 260 would come out as 4, a dark speck
            // in a bright area, instead of 255.
            const int grain = static_cast<int>(random.bounded(17)) - 8;
            const QRgb p = line[x];
            line[x] =
                qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                     std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
    return image;
}

// The input shared by the benchmarks below. The photo records hold paths into the temporary
// directory, which is deleted with this object, so the records are usable only while it lives.
struct PdfBenchData {
    QTemporaryDir dir;
    protocols::ProtocolPdfData data;

    PdfBenchData()
    {
        const store::DateTime now = store::DateTime::local(2026, 3, 2, 9, 30);
        const QString protocolId = QStringLiteral("7c1f3e2a-5b4d-4e8f-9a6b-1d2c3e4f5a6b");
        // The ids "v" and "c" given here are those of the vehicle and client records built next;
        // change them together.
        data.protocol = test::recordOf<store::Protocol>(store::ProtocolsCompanion::insert(
            protocolId, now, now, QStringLiteral("v"), QStringLiteral("c"),
            store::ProtocolKind::issue, QStringLiteral("WYD/2026/0001-0A1B2C3D")));
        data.client = test::recordOf<store::Client>(store::ClientsCompanion::insert(
            QStringLiteral("c"), now, now, QStringLiteral("Jan Kowalski")));
        data.vehicle = test::recordOf<store::Vehicle>(store::VehiclesCompanion::insert(
            QStringLiteral("v"), now, now, QStringLiteral("WX 12345")));
        // Loaded here once, so that the timed loops don't include it.
        data.diagramImages = test::await(protocols::loadVehicleDiagramImages());
        for (int i = 0; i < 20; ++i) {
            const QString path = QDir(dir.path()).filePath(QStringLiteral("p%1.jpg").arg(i));
            QImageWriter writer(path, "jpeg");
            writer.setQuality(90);
            writer.write(photoLikePicture(static_cast<quint32>(i)));
            // The remainder keeps the cast within 0 to 10: photos 0 to 10 take each value once,
            // and photos 11 to 19 start again with 0 to 8.
            data.photos.push_back(test::recordOf<store::Photo>(
                store::PhotosCompanion::insert(QStringLiteral("p%1").arg(i), now, now, protocolId,
                                               path, QStringLiteral("00"), now)
                    .setAngle(static_cast<store::PhotoAngle>(i % 11))));
        }
    }
};

PdfBenchData& benchData()
{
    // Built on the first call and kept until the program exits. Drawing and encoding 20 large
    // pictures is slow, so the benchmarks share one set and fetch it before their timed loops.
    static PdfBenchData bench;
    return bench;
}

void BM_ProtocolPdfWith20Photos(benchmark::State& state)
{
    PdfBenchData& bench = benchData();
    const protocols::ProtocolPdfService service{store::DataDir(bench.dir.path())};
    qint64 photoBytes = 0;
    for (const store::Photo& photo : bench.data.photos) {
        photoBytes += QFile(photo.filePath()).size();
    }
    // Declared outside the loop so that the last document built is still there for the size
    // counter and the optional file.
    QByteArray pdf;
    for (auto _ : state) {
        pdf = test::await(service.buildProtocolPdf(bench.data));
    }
    // WELMORA_BENCH_PDF=<file> keeps the document, to be looked at (pdftoppm).
    if (const QString out = qEnvironmentVariable("WELMORA_BENCH_PDF"); !out.isEmpty()) {
        QFile file(out);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(pdf);
        }
    }
    // Both sizes are divided by 1048576, so 5242880 bytes show as 5.
    state.counters["pdf_MB"] = static_cast<double>(pdf.size()) / (1 << 20);
    state.counters["photos_MB"] = static_cast<double>(photoBytes) / (1 << 20);
}
// Wall time is reported because the photos are decoded on several threads, whose work this
// thread's CPU time would miss.
BENCHMARK(BM_ProtocolPdfWith20Photos)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bench::iterations(5));

// The two parts of the build: reading and decoding the photos (several at a
// time), then laying out and painting on one thread.
void BM_ProtocolPdfDecodePhotos(benchmark::State& state)
{
    PdfBenchData& bench = benchData();
    const store::DataDir dataDir(bench.dir.path());
    for (auto _ : state) {
        benchmark::DoNotOptimize(protocols::pdf::preparePhotos(dataDir, bench.data));
    }
}
BENCHMARK(BM_ProtocolPdfDecodePhotos)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bench::iterations(5));

void BM_ProtocolPdfPaint(benchmark::State& state)
{
    PdfBenchData& bench = benchData();
    // Decoded once before the loop, so the timing covers layout and painting alone, and each pass
    // reuses the same pictures.
    const protocols::pdf::PreparedPhotos photos =
        protocols::pdf::preparePhotos(store::DataDir(bench.dir.path()), bench.data);
    for (auto _ : state) {
        benchmark::DoNotOptimize(protocols::pdf::renderProtocolPdf(bench.data, photos));
    }
}
BENCHMARK(BM_ProtocolPdfPaint)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bench::iterations(5));

}  // namespace
