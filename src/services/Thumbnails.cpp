#include "services/Thumbnails.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace welmora::services {

namespace {

// What the memory holds at most, in kB: a card's picture is about 20 kB, a
// wizard tile's about 60 kB, so this keeps a few thousand.
constexpr int kCacheKb = 96 * 1024;

// A photo larger than this is refused rather than decoded (a 12 MP photo at
// its full size needs 48 MB; scaled while decoding, far less).
constexpr int kDecodeLimitMb = 1024;

int costKb(const std::optional<QImage>& image)
{
    return image ? std::max<int>(1, int(image->sizeInBytes() / 1024)) : 1;
}

}  // namespace

Thumbnails::Thumbnails() : entries_(kCacheKb)
{
    // One decode at a time, behind the window thread when the machine has
    // one core.
    pool_.setMaxThreadCount(1);
    pool_.setThreadPriority(QThread::LowPriority);
}

Thumbnails::~Thumbnails()
{
    pool_.waitForDone();
}

QString Thumbnails::keyOf(const QString& path, QSize size)
{
    return QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height()) +
           QLatin1Char(' ') + path;
}

std::optional<QImage> Thumbnails::cached(const QString& path, QSize size) const
{
    const Entry* entry = entries_.object(keyOf(path, size));
    return entry ? entry->image : std::nullopt;
}

std::optional<QImage> Thumbnails::decode(const QString& path, QSize size)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kDecodeLimitMb);
    const QSize stored = reader.size();
    // The scaled size is that of the picture as stored, before it is turned.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize wanted = turned ? size.transposed() : size;
    if (stored.isValid() && !wanted.isEmpty() &&
        (stored.width() > wanted.width() || stored.height() > wanted.height())) {
        const QSize covering = stored.scaled(wanted, Qt::KeepAspectRatioByExpanding);
        if (covering.width() < stored.width() && covering.height() < stored.height()) {
            reader.setScaledSize(covering);
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    const QSize covering = image.size().scaled(size, Qt::KeepAspectRatioByExpanding);
    if (!size.isEmpty() && covering.width() < image.width()) {
        // A reader that cannot scale hands back the whole picture.
        image = image.scaled(covering, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

QCoro::Task<std::optional<QImage>> Thumbnails::load(QString path, QSize size)
{
    struct Outcome {
        Stamp stamp;
        bool unchanged = false;
        std::optional<QImage> image;
    };
    QPointer<Thumbnails> self(this);
    const QString key = keyOf(path, size);
    for (;;) {
        std::optional<Stamp> known;
        if (const Entry* entry = entries_.object(key)) {
            known = entry->stamp;
        }
        QFuture<Outcome> work = QtConcurrent::run(&pool_, [path, size, known] {
            Outcome outcome;
            const QFileInfo file(path);
            if (!file.isFile()) {
                return outcome;
            }
            outcome.stamp = {file.lastModified().toMSecsSinceEpoch(), file.size()};
            if (known && *known == outcome.stamp) {
                outcome.unchanged = true;
                return outcome;
            }
            outcome.image = decode(path, size);
            return outcome;
        });
        Outcome outcome = co_await work;
        if (!self) {
            co_return std::nullopt;
        }
        if (outcome.unchanged) {
            if (const Entry* entry = entries_.object(key)) {
                co_return entry->image;
            }
            continue;  // dropped from memory meanwhile: decode it again
        }
        if (outcome.stamp.bytes >= 0) {
            ++decodes_;
            const int cost = costKb(outcome.image);
            entries_.insert(key, new Entry{outcome.stamp, outcome.image}, cost);
        } else {
            entries_.remove(key);
        }
        co_return outcome.image;
    }
}

}  // namespace welmora::services
