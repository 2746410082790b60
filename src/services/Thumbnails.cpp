/*
 * Loads pictures through a single worker thread and a cache bounded by memory cost. A load takes
 * the known stamp from the cache, lets the worker compare it with the file and decode only on a
 * difference, then stores the outcome back on the calling side. The worker gets copies and never
 * touches the cache.
 */
#include "services/Thumbnails.h"

#include "protocols/core/PictureDecoding.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace welmora::services {

namespace {

// What the memory holds at most, in kB: a card's picture is about 20 kB, a
// wizard tile's about 60 kB, so this keeps a few thousand.
constexpr int kCacheKb = 96 * 1024;

int costKb(const std::optional<QImage>& image)
{
    // At least 1, so that small pictures and failed decodes also count towards the limit. A 100 x
    // 100 picture of 4 bytes a pixel takes 40000 bytes and costs 39.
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
    protocols::PictureRequest request;
    request.size = [size](QSize upright) -> std::optional<QSize> {
        if (size.isEmpty()) {
            return std::nullopt;
        }
        // A 4000 x 3000 photo asked to cover 100 x 100 gives 133 x 100.
        return upright.scaled(size, Qt::KeepAspectRatioByExpanding);
    };
    std::optional<QImage> image = protocols::decodePictureFile(path, request);
    if (!image) {
        return std::nullopt;
    }
    return image->convertToFormat(image->hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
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
        // The stamp is copied, as the entry may be evicted while the worker runs.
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
        // Checked before any member is used after the wait.
        if (!self) {
            co_return std::nullopt;
        }
        if (outcome.unchanged) {
            if (const Entry* entry = entries_.object(key)) {
                co_return entry->image;
            }
            continue;  // dropped from memory meanwhile: decode it again
        }
        // The length stays -1 when there is no such file. An unreadable file has a real length, so
        // its empty result is cached and not decoded again until the file changes.
        if (outcome.stamp.bytes >= 0) {
            ++decodes_;
            const int cost = costKb(outcome.image);
            // The cache owns the entry and deletes it at once if its cost exceeds the whole limit,
            // so the result is returned from `outcome`.
            entries_.insert(key, new Entry{outcome.stamp, outcome.image}, cost);
        } else {
            entries_.remove(key);
        }
        co_return outcome.image;
    }
}

}  // namespace welmora::services
