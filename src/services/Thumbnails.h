#pragma once

#include <QCache>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <optional>

namespace welmora::services {

// Small pictures of stored photos, for cards and tiles. A photo is decoded
// straight to the size it is shown at (the JPEG decoder scales while it
// decodes), turned as its EXIF orientation says, on a thread of its own with
// a low priority, so a 12 MP phone photo never reaches the window thread and
// the database's pool never waits behind a decode. Each picture is kept in
// memory by path and size and checked against the file's modification time
// and length at every load, so a photo replaced under the same name is read
// again and an unchanged one is never decoded twice. `AppServices` holds the
// one the screens share; a load that ends after it is gone gives none.
class Thumbnails : public QObject {
public:
    Thumbnails();
    ~Thumbnails();
    Thumbnails(const Thumbnails&) = delete;
    Thumbnails& operator=(const Thumbnails&) = delete;

    // The picture of `path` scaled to cover `size` (device pixels) with its
    // proportions kept: one side equal to `size`, the other at least as long,
    // never larger than the photo itself. None when the file is missing or
    // cannot be read.
    QCoro::Task<std::optional<QImage>> load(QString path, QSize size);

    // What the last load of `path` at `size` gave, without looking at the file
    // (for painting at once what is known).
    std::optional<QImage> cached(const QString& path, QSize size) const;

    // How many photos were decoded so far.
    int decodes() const { return decodes_; }

    // Decodes `path` to cover `size` on the calling thread.
    static std::optional<QImage> decode(const QString& path, QSize size);

private:
    struct Stamp {
        qint64 modifiedMs = 0;
        qint64 bytes = -1;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        Stamp stamp;
        std::optional<QImage> image;
    };

    static QString keyOf(const QString& path, QSize size);

    QThreadPool pool_;
    QCache<QString, Entry> entries_;
    int decodes_ = 0;
};

}  // namespace welmora::services
