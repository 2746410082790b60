/*
 * Runs DeviceIdentity on real files in a temporary data folder and compares the id it returns with
 * the bytes left in device-id.txt. Most tests prepare the folder, build the object, await
 * deviceId() and then read the file back. Usable text in the file is taken over without rewriting
 * it; a missing or blank file gets a new version 4 UUID. A failed read is not remembered, so the
 * same object can recover. deviceTag() is a plain function on the id text and needs no file.
 */
#include "store/integrity/DeviceIdentity.h"
#include "store/records/StoreErrors.h"
#include "support/Await.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace welmora::store;
using welmora::test::await;

namespace {

// Lower case only and without braces. The fixed 4 is the version digit and [89ab] the variant
// digit of a random UUID.
const QRegularExpression kUuid(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // ASSERT_TRUE works only in functions that return void, so a failed open is recorded here and
    // the caller compares with empty data.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The QFile closes at the end of this function, so the bytes are on disk before DeviceIdentity
// opens the path.
void writeAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

}  // namespace

TEST(DeviceIdentity, FileContentTable)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> content;  // none: no file
        std::optional<QString> expected;    // none: a new id
    };
    // The escape \xBF ends before the "i" only because "i" is not a hex digit; a text starting
    // with a to f or a digit would be swallowed by it.
    const Case cases[] = {
        {"no file", std::nullopt, std::nullopt},
        {"empty file", QByteArray(), std::nullopt},
        {"blanks and a line break", QByteArray("  \t \r\n"), std::nullopt},
        {"padded id", QByteArray("  0c9e4f7a-1b2d-4e3f-8a5b-6c7d8e9f0a1b  \n"),
         QStringLiteral("0c9e4f7a-1b2d-4e3f-8a5b-6c7d8e9f0a1b")},
        {"byte order mark", QByteArray("\xEF\xBB\xBFid-from-elsewhere\r\n"),
         QStringLiteral("id-from-elsewhere")},
        {"any other text", QByteArray("not a uuid"), QStringLiteral("not a uuid")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, or the id written by an earlier row would be found.
        welmora::test::TempDataDir dir;
        const QString path = dir.filePath(QStringLiteral("device-id.txt"));
        if (c.content) {
            writeAll(path, *c.content);
        }
        DeviceIdentity identity(dir.dataDir());
        const QString id = await(identity.deviceId());
        if (c.expected) {
            EXPECT_EQ(id, *c.expected);
            EXPECT_EQ(readAll(path), *c.content);  // the file is left as it is
        } else {
            EXPECT_TRUE(kUuid.match(id).hasMatch()) << id.toStdString();
            EXPECT_EQ(readAll(path), id.toUtf8());  // no line break
        }
        // Kept for the life of the object (every later call, not only the
        // next), and found again by a new one.
        EXPECT_EQ(await(identity.deviceId()), id);
        EXPECT_EQ(await(identity.deviceId()), id);
        // A second object has to get the id from the file, which shows that what was written can
        // be read back.
        DeviceIdentity again(dir.dataDir());
        EXPECT_EQ(await(again.deviceId()), id);
    }
}

TEST(DeviceIdentity, MissingFolderIsCreated)
{
    welmora::test::TempDataDir dir;
    const DataDir nested(dir.filePath(QStringLiteral("a/b/Welmora")));
    DeviceIdentity identity(nested);
    const QString id = await(identity.deviceId());
    EXPECT_EQ(readAll(nested.filePath(QStringLiteral("device-id.txt"))), id.toUtf8());
}

TEST(DeviceIdentity, OverlappingFirstCallsMakeOneId)
{
    welmora::test::TempDataDir dir;
    DeviceIdentity identity(dir.dataDir());
    DeviceIdentity other(dir.dataDir());
    // QCoro tasks start when they are called, so all eight have begun before the first await. Two
    // objects on one folder show that the agreement does not depend on a member of a single
    // object.
    std::vector<QCoro::Task<QString>> calls;
    for (int i = 0; i < 4; ++i) {
        calls.push_back(identity.deviceId());
        calls.push_back(other.deviceId());
    }
    std::vector<QString> ids;
    for (auto& call : calls) {
        ids.push_back(await(std::move(call)));
    }
    for (const QString& id : ids) {
        EXPECT_EQ(id, ids.front());
    }
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("device-id.txt"))), ids.front().toUtf8());
}

TEST(DeviceIdentity, UnreadableFileFailsAndIsTriedAgain)
{
    welmora::test::TempDataDir dir;
    const QString path = dir.filePath(QStringLiteral("device-id.txt"));
    // A path that exists but cannot be read must fail. Treating it like a missing file would give
    // the device a new id.
    ASSERT_TRUE(QDir().mkpath(path));  // a folder where the file should be
    DeviceIdentity identity(dir.dataDir());
    EXPECT_THROW(await(identity.deviceId()), FileSystemException);
    // The folder has to go first, since no file can be created under its name.
    ASSERT_TRUE(QDir().rmdir(path));
    writeAll(path, "kept-id");
    EXPECT_EQ(await(identity.deviceId()), QStringLiteral("kept-id"));
}

TEST(DeviceIdentity, TagIsTheStartOfTheIdsSha256InUpperCase)
{
    struct Case {
        QString id;
        QString tag;
    };
    // Four bytes of the hash give eight hex digits: "abc" hashes to ba7816bf..., so its tag is
    // BA7816BF.
    const Case cases[] = {
        {QStringLiteral("abc"), QStringLiteral("BA7816BF")},
        {QStringLiteral("0c9e4f7a-1b2d-4e3f-8a5b-6c7d8e9f0a1b"), QStringLiteral("B570AC85")},
        {QStringLiteral("ż"), QStringLiteral("97306AA9")},  // hashed as UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(deviceTag(c.id), c.tag) << c.id.toStdString();
    }
}
