#include "services/Thumbnails.h"
#include "support/Await.h"
#include "support/RealPhoto.h"

#include <QDateTime>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace welmora;
using test::await;

namespace {

// A phone photo stored lying on its side, with the EXIF orientation that
// turns it upright (as a phone held upright writes it).
bool writeTurnedPhoto(const QString& path)
{
    QImageWriter writer(path, "jpeg");
    if (!writer.supportsOption(QImageIOHandler::ImageTransformation)) {
        return false;
    }
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    return writer.write(QImage(test::phonePhotoJpeg()));
}

}  // namespace

// What a card and a tile get from a 4032 x 3024 photo: a picture that just
// covers the box, with its proportions and upright.
TEST(Thumbnails, APhonePhotoIsDecodedToCoverTheBoxAndTurnedUpright)
{
    QTemporaryDir dir;
    struct Case {
        QSize box;
        QSize expected;
    };
    for (const Case& c : {Case{{64, 64}, {85, 64}}, Case{{132, 99}, {132, 99}},
                          Case{{900, 200}, {900, 675}}, Case{{8000, 8000}, {4032, 3024}}}) {
        const std::optional<QImage> image =
            services::Thumbnails::decode(test::phonePhotoJpeg(), c.box);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.expected) << c.box.width() << "x" << c.box.height();
    }
    const QString turned = dir.filePath("turned.jpg");
    if (writeTurnedPhoto(turned)) {
        const std::optional<QImage> image = services::Thumbnails::decode(turned, {64, 64});
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), QSize(64, 85));
    }
    EXPECT_FALSE(services::Thumbnails::decode(dir.filePath("missing.jpg"), {64, 64}));
    QFile broken(dir.filePath("broken.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    EXPECT_FALSE(services::Thumbnails::decode(broken.fileName(), {64, 64}));
}

// An unchanged file is decoded once; one replaced under the same name is
// decoded again; a removed one gives nothing.
TEST(Thumbnails, TheFileDecidesWhetherAPictureIsMadeAgain)
{
    QTemporaryDir dir;
    services::Thumbnails thumbnails;
    const QString path = dir.filePath("zdjecie.jpg");
    ASSERT_TRUE(test::copyPhonePhoto(path));
    const std::optional<QImage> first = await(thumbnails.load(path, {64, 64}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(85, 64));
    const std::optional<QImage> again = await(thumbnails.load(path, {64, 64}));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->cacheKey(), first->cacheKey());
    EXPECT_EQ(thumbnails.decodes(), 1);
    EXPECT_EQ(thumbnails.cached(path, {64, 64})->cacheKey(), first->cacheKey());

    QImage portrait = QImage(test::phonePhotoJpeg()).transformed(QTransform().rotate(90));
    QFile::remove(path);
    ASSERT_TRUE(portrait.save(path, "JPG", 80));
    QFile(path).setFileTime(QDateTime::currentDateTime().addSecs(10),
                            QFileDevice::FileModificationTime);
    const std::optional<QImage> replaced = await(thumbnails.load(path, {64, 64}));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->size(), QSize(64, 85));
    EXPECT_EQ(thumbnails.decodes(), 2);

    QFile::remove(path);
    EXPECT_FALSE(await(thumbnails.load(path, {64, 64})));
    EXPECT_FALSE(thumbnails.cached(path, {64, 64}));
}
