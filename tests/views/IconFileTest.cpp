/*
 * Writes icon files from a list of images and parses the bytes back with a small reader of its
 * own, so a layout mistake in the writer cannot be cancelled out by the same mistake in a shared
 * reader. One test compares side lengths and pixels entry by entry, in the order the images were
 * given. The other passes lists that must be refused and checks that no file is left behind.
 */
#include "support/TempDir.h"
#include "views/platform/IconFile.h"
#include "views/widgets/BrandLogoTile.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QFile>

using namespace welmora;

namespace {

struct IconEntry {
    int width;
    int height;
    QImage image;
};

// Reads an icon file back by its published layout: the directory, then
// each entry's PNG.
std::vector<IconEntry> readIconFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // No entries when the file cannot be opened; the caller's size check then fails.
        return {};
    }
    const QByteArray bytes = file.readAll();
    QDataStream in(bytes);
    // QDataStream is big-endian unless told otherwise: a count of 4 would read as 1024.
    in.setByteOrder(QDataStream::LittleEndian);
    quint16 reserved = 1;
    quint16 type = 0;
    quint16 count = 0;
    in >> reserved >> type >> count;
    EXPECT_EQ(reserved, 0);
    EXPECT_EQ(type, 1);
    std::vector<IconEntry> entries;
    for (int i = 0; i < count; ++i) {
        quint8 width = 0;
        quint8 height = 0;
        quint8 colours = 0;
        quint8 zero = 0;
        quint16 planes = 0;
        quint16 bits = 0;
        quint32 size = 0;
        quint32 offset = 0;
        in >> width >> height >> colours >> zero >> planes >> bits >> size >> offset;
        EXPECT_EQ(planes, 1);
        EXPECT_EQ(bits, 32);
        // The offset counts from the start of the file, not from the directory's end. Bytes that
        // are no PNG give a null image.
        const QImage image = QImage::fromData(bytes.mid(offset, size), "PNG");
        // One byte holds 0 to 255, so a side of 256 is stored as 0; 48 is stored as it is.
        entries.push_back({width == 0 ? 256 : width, height == 0 ? 256 : height, image});
    }
    return entries;
}

}  // namespace

TEST(IconFile, HoldsTheBrandTileAtEverySizeGiven)
{
    test::TempDataDir dir;
    const QString path = dir.filePath(QStringLiteral("welmora.ico"));
    const QList<int> sides{16, 32, 48, 256};
    QList<QImage> images;
    for (const int side : sides) {
        images.append(views::BrandLogoTile::tileImage(side));
    }
    ASSERT_TRUE(views::writeIconFile(images, path));

    const std::vector<IconEntry> entries = readIconFile(path);
    // Stops here on a mismatch, as the loop uses one index for entries, sides and images.
    ASSERT_EQ(entries.size(), size_t(sides.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(sides[qsizetype(i)]);
        EXPECT_EQ(entries[i].width, sides[qsizetype(i)]);
        EXPECT_EQ(entries[i].height, sides[qsizetype(i)]);
        ASSERT_FALSE(entries[i].image.isNull());
        // Images of different formats never compare equal, and the PNG decoder picks its own, so
        // both sides are converted first.
        EXPECT_EQ(entries[i].image.convertToFormat(QImage::Format_ARGB32),
                  images[qsizetype(i)].convertToFormat(QImage::Format_ARGB32));
    }
}

TEST(IconFile, RefusesImagesAnIconCannotHold)
{
    test::TempDataDir dir;
    const QString path = dir.filePath(QStringLiteral("zle.ico"));
    QImage tooLarge(512, 512, QImage::Format_ARGB32);
    tooLarge.fill(Qt::black);
    QImage notSquare(32, 16, QImage::Format_ARGB32);
    notSquare.fill(Qt::black);
    // In turn: nothing at all, a side of 512 (over 256), 32 by 16, and a null image.
    for (const QList<QImage>& images : {QList<QImage>{}, QList<QImage>{tooLarge},
                                        QList<QImage>{notSquare}, QList<QImage>{QImage()}}) {
        EXPECT_FALSE(views::writeIconFile(images, path));
        EXPECT_FALSE(QFile::exists(path));
    }
}
