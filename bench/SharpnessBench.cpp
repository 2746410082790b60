#include "protocols/core/PictureDecoding.h"
#include "protocols/core/Sharpness.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>

#include <cmath>

using namespace welmora;

namespace {

// A 12-megapixel photo stand-in (4000 x 3000) as the import reads it: a JPEG
// of quality 90 with smooth areas, edges and fine noise, about 3 to 5 MB.
const QByteArray& photoJpeg12Mp()
{
    static const QByteArray bytes = [] {
        QImage image(4000, 3000, QImage::Format_RGB32);
        QRandomGenerator random(12);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const bool body = std::hypot(x - 2000.0, (y - 1700.0) * 1.6) < 1300;
                const int base = body ? 170 : 60 + y / 40;
                const int noise = static_cast<int>(random.bounded(24));
                const int stripe = (x / 37 + y / 53) % 2 ? 12 : 0;
                line[x] =
                    qRgb(std::min(255, base + noise), std::min(255, base / 2 + noise + stripe),
                         std::min(255, 255 - base / 2 + noise));
            }
        }
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 90);
        return out;
    }();
    return bytes;
}

QImage decode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(protocols::kFullDecodeLimitMb);
    return reader.read();
}

// Decoding alone: the floor under any check that looks at every pixel.
void BM_DecodeJpeg12Mp(benchmark::State& state)
{
    const QByteArray& bytes = photoJpeg12Mp();
    for (auto _ : state) {
        QImage image = decode(bytes);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_DecodeJpeg12Mp)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole check of one imported photo: decode, sample to 300 px, grey, Laplacian.
void BM_AnalyzeSharpness12Mp(benchmark::State& state)
{
    const QByteArray& bytes = photoJpeg12Mp();
    for (auto _ : state) {
        auto result = protocols::analyzeSharpness(protocols::SharpnessParams{}, bytes);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_AnalyzeSharpness12Mp)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part after decoding.
void BM_LaplacianOfDecoded12Mp(benchmark::State& state)
{
    const QImage image = decode(photoJpeg12Mp());
    for (auto _ : state) {
        auto variance = protocols::laplacianVariance(image, 300);
        benchmark::DoNotOptimize(variance);
    }
}
BENCHMARK(BM_LaplacianOfDecoded12Mp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
