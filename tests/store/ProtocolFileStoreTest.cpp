/*
 * Drives ProtocolFileStore against real temporary folders and then looks at what lies on the disk:
 * the photos/year/id layout, the names given to photos, signatures and PDFs, and what remains
 * after a refusal or a failed write. The fixture keeps two folders, one the store writes to and
 * one that plays the place where the user picked a photo. Store calls are coroutines; await runs
 * each to its end and lets its exception through, so failures are caught like those of plain
 * calls. The full-disk test builds a second store whose file operations can be made to fail.
 */
#include "store/files/ProtocolFileStore.h"
#include "store/records/StoreErrors.h"
#include "store/records/UserErrorText.h"
#include "support/Await.h"
#include "support/FaultyFileOps.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>

using namespace welmora::store;
using welmora::test::await;

namespace {

const QString kProtocol = QStringLiteral("3f2b8c1e-9d4a-4b7e-8f01-2a3b4c5d6e7f");

// A new fixture object is made for each test, so the data folder starts empty and a test may
// assert that "photos" does not exist at all.
class ProtocolFiles : public ::testing::Test {
protected:
    // The file is closed, and so flushed, when the local object goes out of scope, before the
    // caller uses the path. Asking for the same name again truncates the earlier file.
    QString makeSource(const QString& name, const QByteArray& content = "jpeg-bytes")
    {
        const QString path = sources_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    // A file that cannot be opened is recorded as a failure and read as empty.
    QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    // Declared before store_, which is built from its path: members are initialised in this order
    // and destroyed in reverse.
    welmora::test::TempDataDir data_;
    welmora::test::TempDataDir sources_;
    ProtocolFileStore store_{data_.dataDir()};
    // Noon in the middle of the year, so the year is 2026 in every time zone.
    DateTime june_ = DateTime::local(2026, 6, 10, 12, 0);
};

}  // namespace

TEST_F(ProtocolFiles, DirectoryIsMadeUnderPhotosYearAndId)
{
    const QString folder = await(store_.protocolDirectory(kProtocol, june_));
    EXPECT_EQ(folder, data_.filePath(QStringLiteral("photos/2026/") + kProtocol));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Asking again gives the same folder.
    EXPECT_EQ(await(store_.protocolDirectory(kProtocol, june_)), folder);
}

TEST_F(ProtocolFiles, YearIsTakenInTheMomentsOwnZone)
{
    // 23:30 UTC on New Year's Eve is already 00:30 on 1 January in Warsaw.
    const DateTime utc = DateTime::utcTime(2026, 12, 31, 23, 30);
    // The folder is photos/2026/id, so dir() is its parent and dirName() the year.
    EXPECT_EQ(QFileInfo(await(store_.protocolDirectory(kProtocol, utc))).dir().dirName(),
              QStringLiteral("2026"));
    // The same instant gives another folder once it is expressed in local time. This needs a local
    // zone at least half an hour ahead of UTC.
    EXPECT_EQ(QFileInfo(await(store_.protocolDirectory(kProtocol, utc.toLocal()))).dir().dirName(),
              QStringLiteral("2027"));
}

TEST_F(ProtocolFiles, UnsafeIdIsRefusedBeforeAnythingIsCreated)
{
    // A path that climbs upwards, a device name reserved on Windows, and a null string.
    for (const QString& id : {QStringLiteral("../escape"), QStringLiteral("NUL"), QString()}) {
        SCOPED_TRACE(id.toStdString());
        try {
            await(store_.protocolDirectory(id, june_));
            // Recorded without leaving the test, so the remaining ids are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const InvalidArgumentException& e) {
            EXPECT_EQ(e.argumentName(), QStringLiteral("id"));
            EXPECT_EQ(e.message(),
                      QStringLiteral(
                          "Identyfikator protokołu ma nieoczekiwaną postać i został odrzucony."));
        }
        // The source exists, so the refusal of copyPhoto can come only from the id.
        const QString source = makeSource(QStringLiteral("a.jpg"));
        EXPECT_THROW(await(store_.copyPhoto(id, source, june_)), InvalidArgumentException);
        EXPECT_THROW(await(store_.saveSignaturePng("png", id, june_)), InvalidArgumentException);
        EXPECT_THROW(await(store_.savePdf("%PDF", QStringLiteral("WYD/2026/0001"), id, june_)),
                     InvalidArgumentException);
    }
    // The id has to be checked before the first folder is made; otherwise the year folder would be
    // left behind here.
    EXPECT_FALSE(QFileInfo::exists(data_.filePath(QStringLiteral("photos"))));
}

TEST_F(ProtocolFiles, PhotoIsCopiedUnderNewIdWithLowerCaseExtension)
{
    struct Case {
        QString name;
        QString extension;
    };
    // The last dot decides the extension, which is lower-cased: "zdjęcie.przód.HEIC" gives
    // ".heic". A name without a dot gets ".jpg".
    const Case cases[] = {
        {QStringLiteral("X.JPG"), QStringLiteral(".jpg")},
        {QStringLiteral("bez_rozszerzenia"), QStringLiteral(".jpg")},
        {QStringLiteral("zdjęcie.przód.HEIC"), QStringLiteral(".heic")},
        {QStringLiteral("scan.png"), QStringLiteral(".png")},
    };
    // A random (version 4) UUID in lower case: the third group begins with 4, the fourth with 8,
    // 9, a or b.
    const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Each source holds its own name, so a copy made from the wrong file would show in its
        // content.
        const QString source = makeSource(c.name, c.name.toUtf8());
        const QString copy = await(store_.copyPhoto(kProtocol, source, june_));
        const QFileInfo info(copy);
        EXPECT_EQ(info.absolutePath(), data_.filePath(QStringLiteral("photos/2026/") + kProtocol));
        EXPECT_TRUE(info.fileName().endsWith(c.extension));
        // With ".jpg" the name has 40 characters, and chopping 4 leaves the 36 of the UUID.
        EXPECT_TRUE(uuid.match(info.fileName().chopped(c.extension.size())).hasMatch())
            << info.fileName().toStdString();
        EXPECT_EQ(contentOf(copy), c.name.toUtf8());
        EXPECT_TRUE(QFileInfo::exists(source));  // the picked file stays
    }
    // Two of the sources end up as ".jpg" in the same folder; four files show that no copy
    // replaced another.
    EXPECT_EQ(QDir(data_.filePath(QStringLiteral("photos/2026/") + kProtocol))
                  .entryList(QDir::Files)
                  .size(),
              4);
}

TEST_F(ProtocolFiles, VanishedSourceIsReportedWithItsPath)
{
    const QString source = makeSource(QStringLiteral("gone.jpg"));
    // Fatal if it fails, since with the file still there the copy would rightly succeed.
    ASSERT_TRUE(QFile::remove(source));
    try {
        await(store_.copyPhoto(kProtocol, source, june_));
        FAIL() << "expected an error";
    } catch (const FileSystemException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Plik nie istnieje"));
        EXPECT_EQ(e.path(), source);
    }
    // Nothing was created for it.
    EXPECT_FALSE(QFileInfo::exists(data_.filePath(QStringLiteral("photos"))));
}

TEST_F(ProtocolFiles, SignatureWrittenTwiceLeavesOneFileWithTheSecondContent)
{
    const QString first = await(store_.saveSignaturePng("first", kProtocol, june_));
    // A later moment in the same year changes neither the folder nor the name, so the second
    // signature replaces the first.
    const QString second = await(store_.saveSignaturePng("second", kProtocol, june_.addSecs(60)));
    EXPECT_EQ(first, second);
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("podpis.png"));
    EXPECT_EQ(contentOf(second), QByteArray("second"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(QFileInfo(second).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("podpis.png")});
}

TEST_F(ProtocolFiles, FilesOfOneProtocolAcrossNewYearLieInTwoYearFolders)
{
    // The year comes from the moment passed with each file, not from the protocol. Whoever gathers
    // a protocol's files therefore cannot rely on a single year folder.
    const QString photo = await(store_.copyPhoto(kProtocol, makeSource(QStringLiteral("a.jpg")),
                                                 DateTime::local(2026, 12, 31, 23, 50)));
    const QString signature =
        await(store_.saveSignaturePng("png", kProtocol, DateTime::local(2027, 1, 2, 8, 0)));
    EXPECT_EQ(QFileInfo(photo).absolutePath(),
              data_.filePath(QStringLiteral("photos/2026/") + kProtocol));
    EXPECT_EQ(QFileInfo(signature).absolutePath(),
              data_.filePath(QStringLiteral("photos/2027/") + kProtocol));
}

TEST_F(ProtocolFiles, WriteFailureKeepsItsTypeAndTheCreatedFolder)
{
    // A folder where the signature file should go makes the write fail.
    const QString folder = await(store_.protocolDirectory(kProtocol, june_));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("podpis.png")));
    EXPECT_THROW(await(store_.saveSignaturePng("png", kProtocol, june_)), FileSystemException);
    // The folder made for a failed write is not taken back.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(ProtocolFiles, PdfIsNamedAfterTheDocumentNumberBesideTheSignature)
{
    const QString signature = await(store_.saveSignaturePng("png", kProtocol, june_));
    const QString first =
        await(store_.savePdf("%PDF-1", QStringLiteral("WYD/2026/0001-0A1B2C3D"), kProtocol, june_));
    // Slashes become hyphens and the hyphen before the device tag stays.
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("WYD-2026-0001-0A1B2C3D.pdf"));
    EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(signature).absolutePath());
    // Written again, the file is replaced whole and no temporary file stays.
    const QString second =
        await(store_.savePdf("%PDF-2", QStringLiteral("WYD/2026/0001-0A1B2C3D"), kProtocol, june_));
    EXPECT_EQ(second, first);
    EXPECT_EQ(contentOf(second), QByteArray("%PDF-2"));
    // The signature and the one PDF.
    EXPECT_EQ(QDir(QFileInfo(first).absolutePath()).entryList(QDir::Files).size(), 2);
}

TEST_F(ProtocolFiles, PdfNumberThatCannotBeAFileNameIsRefused)
{
    // Climbing dots, a space, a null string and a trailing dot.
    for (const QString& number : {QStringLiteral("WYD/../../x"), QStringLiteral("ZW/2026 0001"),
                                  QString(), QStringLiteral("WYD/2026/0001.")}) {
        SCOPED_TRACE(number.toStdString());
        try {
            await(store_.savePdf("%PDF", number, kProtocol, june_));
            ADD_FAILURE() << "accepted";
        } catch (const InvalidArgumentException& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("numeru dokumentu")))
                << e.message().toStdString();
        }
    }
    // Holds whether or not the folder was made, as a missing folder also lists no files.
    EXPECT_TRUE(QDir(data_.filePath(QStringLiteral("photos/2026/") + kProtocol))
                    .entryList(QDir::Files)
                    .isEmpty());
}

// A full disk while the signature or the document is written: the user
// reads which file and why, in Polish, and no part of the file is left.
TEST_F(ProtocolFiles, AFullDiskIsReportedInPolishWithTheFile)
{
    auto files = std::make_shared<welmora::test::FaultyFileOps>();
    // One planted failure for each of the two writes.
    for (int write = 0; write < 2; ++write) {
        files->failWith(FileOpKind::Write, 1, std::make_error_code(std::errc::no_space_on_device));
    }
    const ProtocolFileStore full(data_.dataDir(), files);
    const QString folder = data_.filePath(QStringLiteral("photos/2026/") + kProtocol);
    // Kept as functions because a QCoro task starts running when it is created: each write has to
    // begin in its own turn of the loop below.
    const std::pair<std::function<QCoro::Task<QString>()>, QString> writes[] = {
        {[&] { return full.saveSignaturePng("png", kProtocol, june_); },
         QStringLiteral("Nie udało się zapisać obrazu podpisu: ") + folder +
             QStringLiteral("/podpis.png (Brak miejsca na dysku)")},
        {[&] { return full.savePdf("%PDF", QStringLiteral("WYD/2026/0001"), kProtocol, june_); },
         QStringLiteral("Nie udało się zapisać pliku PDF: ") + folder +
             QStringLiteral("/WYD-2026-0001.pdf (Brak miejsca na dysku)")},
    };
    for (const auto& [write, expected] : writes) {
        std::exception_ptr error;
        try {
            await(write());
        } catch (...) {
            error = std::current_exception();
        }
        // Without an exception there is no text to compare, so the test stops.
        ASSERT_TRUE(error);
        EXPECT_EQ(userErrorText(error), expected);
    }
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ProtocolFiles, PhotosLeftHalfReceivedAreRemovedAndNothingElse)
{
    const QString folder = await(store_.protocolDirectory(kProtocol, june_));
    const QString kept = QDir(folder).filePath(QStringLiteral("a.jpg"));
    // The staged file carries the final name followed by two more parts; the last of them sets it
    // apart from the finished photo beside it.
    const QString staged =
        QDir(folder).filePath(QStringLiteral("b.jpg.0011223344556677.odbieranie"));
    for (const QString& path : {kept, staged}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
    }
    // The result is the number of files removed: one of the two.
    EXPECT_EQ(ProtocolFileStore::removeUnfinishedReceipts(data_.dataDir()), 1);
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_FALSE(QFileInfo::exists(staged));
}
