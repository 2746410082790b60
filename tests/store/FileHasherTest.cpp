/*
 * Compares FileHasher::sha256OfFile() with known hashes and with QCryptographicHash over the same
 * bytes in memory. Each test writes its files into a temporary folder, passes the path and awaits
 * the lower-case hex text. The cases cover an empty file, one of several megabytes, many hashes
 * started together and a missing file.
 */
#include "store/integrity/FileHasher.h"
#include "store/records/StoreErrors.h"
#include "support/Await.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

using namespace welmora::store;
using welmora::test::await;

namespace {

// Returns the path so that calls can be nested in the hashing call. The file is closed on return,
// so its content is flushed before the hasher opens it.
QString writeFile(const welmora::test::TempDataDir& dir, const QString& name,
                  const QByteArray& data)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(data), data.size());
    return path;
}

}  // namespace

TEST(FileHasher, KnownVectors)
{
    welmora::test::TempDataDir dir;
    EXPECT_EQ(await(FileHasher::sha256OfFile(writeFile(dir, QStringLiteral("abc"), "abc"))),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // An empty file is valid input and gives the hash of zero bytes, not an error.
    EXPECT_EQ(await(FileHasher::sha256OfFile(writeFile(dir, QStringLiteral("empty"), ""))),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

TEST(FileHasher, LargeFileIsHashedWholeAcrossChunks)
{
    welmora::test::TempDataDir dir;
    // Just over 5 MB with a pattern that differs from chunk to chunk.
    QByteArray data(5 * 1024 * 1024 + 123, Qt::Uninitialized);
    // i * 31 alone repeats every 256 bytes, so blocks would look alike and a swapped or repeated
    // one could go unnoticed. i / 4096 shifts the pattern: byte 0 is 0, byte 4096 is 1. The extra
    // 123 bytes leave a partial block at the end.
    for (qsizetype i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>((i * 31 + i / 4096) & 0xFF);
    }
    const QString expected =
        QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(await(FileHasher::sha256OfFile(writeFile(dir, QStringLiteral("big.jpg"), data))),
              expected);
}

TEST(FileHasher, ManyFilesAtOnce)
{
    welmora::test::TempDataDir dir;
    std::vector<QCoro::Task<QString>> tasks;
    std::vector<QString> expected;
    for (int i = 0; i < 16; ++i) {
        const QByteArray data = QByteArray::number(i).repeated(100000);
        expected.push_back(QString::fromLatin1(
            QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()));
        // Each task starts here, before any is awaited. Awaiting by index then ties every result
        // to its own file, so hashes mixed up between tasks would show.
        tasks.push_back(FileHasher::sha256OfFile(writeFile(dir, QString::number(i), data)));
    }
    for (size_t i = 0; i < tasks.size(); ++i) {
        EXPECT_EQ(await(std::move(tasks[i])), expected[i]);
    }
}

TEST(FileHasher, MissingFileRaisesFileSystemError)
{
    welmora::test::TempDataDir dir;
    const QString path = dir.filePath(QStringLiteral("missing.jpg"));
    try {
        await(FileHasher::sha256OfFile(path));
        FAIL() << "expected an error";
    } catch (const FileSystemException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Plik nie istnieje"));
        // The exception carries the path apart from the message, which does not mention it.
        EXPECT_EQ(e.path(), path);
    }
}
