/*
 * Exercises file copying, writing, syncing and removal on real temporary folders, along with the
 * Polish texts shown for disk errors. Failures come from three sources: real conditions such as a
 * missing folder or /dev/full, a hook that SystemFileOps asks at each copy step, and
 * FaultyFileOps, which fails a chosen call. After a failure the tests look at what is left behind:
 * open descriptors, partial targets and files reached through links.
 */
#include "store/files/FileOps.h"
#include "store/records/ErrorText.h"
#include "store/records/StoreErrors.h"
#include "support/FaultyFileOps.h"
#include "support/SqliteFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

using namespace welmora;

namespace {

// Creates missing parent folders first, so tests can name nested paths directly.
void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Returns a marker for a file that cannot be opened, so a missing file is not mistaken for an
// empty one.
QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

TEST(SystemFileOps, CopiesReplaceFilesAndLinksButNeverWriteThroughALink)
{
    QTemporaryDir dir;
    store::SystemFileOps files;
    // Several megabytes plus 17 bytes, so a copy made in blocks also has to handle a short last
    // one.
    const QByteArray big(3 * 1024 * 1024 + 17, 'b');
    put(dir.filePath("big.jpg"), big);
    put(dir.filePath("kept.txt"), "kept");
    put(dir.filePath("old.jpg"), "an older, longer content");
    ASSERT_TRUE(QFile::link(dir.filePath("kept.txt"), dir.filePath("link.jpg")));

    files.copyFile(dir.filePath("big.jpg"), dir.filePath("copy.jpg"));
    files.copyFile(dir.filePath("big.jpg"), dir.filePath("old.jpg"));
    files.copyFile(dir.filePath("big.jpg"), dir.filePath("link.jpg"));

    EXPECT_EQ(read(dir.filePath("copy.jpg")), big);
    EXPECT_EQ(read(dir.filePath("old.jpg")), big);
    // The link itself must be replaced by a regular file. Writing through it would have put the
    // photo's bytes into kept.txt.
    EXPECT_FALSE(QFileInfo(dir.filePath("link.jpg")).isSymLink());
    EXPECT_EQ(read(dir.filePath("link.jpg")), big);
    EXPECT_EQ(read(dir.filePath("kept.txt")), "kept");
    EXPECT_NO_THROW(files.syncWritten(dir.path(), {dir.filePath("copy.jpg")}));
}

TEST(SystemFileOps, FullDiskIsNamedAsSuch)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) {
        GTEST_SKIP() << "no /dev/full here";
    }
    QTemporaryDir dir;
    put(dir.filePath("a.jpg"), QByteArray(64 * 1024, 'a'));
    store::SystemFileOps files;
    try {
        // A device that answers every write with "no space left".
        files.copyFile(dir.filePath("a.jpg"), QStringLiteral("/dev/full"));
        ADD_FAILURE() << "copied";
    } catch (const store::FileSystemException& e) {
        EXPECT_TRUE(store::errorText(e).contains(QStringLiteral("Brak miejsca na dysku")))
            << store::errorText(e).toStdString();
    }
    // A failed copy removes its partial target, but a device node is not one and has to survive.
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/full")).exists());
}

TEST(SystemFileOps, WrittenFilesReplaceTheOldOneWhole)
{
    QTemporaryDir dir;
    store::SystemFileOps files;
    const QString path = dir.filePath("note.txt");
    files.writeFile(path, "first, the longer one");
    // The second text is shorter on purpose: overwriting in place without truncating would leave
    // "second the longer one".
    files.writeFile(path, "second");
    EXPECT_EQ(read(path), "second");
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"note.txt"});
    // Unlike the put() helper, writeFile() does not create missing parent folders.
    EXPECT_THROW(files.writeFile(dir.filePath("missing/note.txt"), "x"),
                 store::FileSystemException);
}

TEST(FileErrorReason, NamesTheDisksCommonFailuresInPolish)
{
    const std::pair<std::errc, const char*> cases[] = {
        {std::errc::no_space_on_device, "Brak miejsca na dysku"},
        {std::errc::read_only_file_system, "Dysk jest tylko do odczytu"},
        {std::errc::permission_denied, "Brak uprawnień do pliku lub folderu"},
        {std::errc::operation_not_permitted, "Brak uprawnień do pliku lub folderu"},
        {std::errc::device_or_resource_busy, "Plik jest zablokowany przez inny program"},
        {std::errc::io_error, "Błąd odczytu lub zapisu na dysku"},
    };
    for (const auto& [code, reason] : cases) {
        EXPECT_EQ(store::fileErrorReason(std::make_error_code(code)), QString::fromUtf8(reason));
    }
#ifdef EDQUOT
    // std::errc has no value for a used-up quota, so the code is built from the raw number, and
    // only where the platform defines it. For the user it reads the same as a full disk.
    EXPECT_EQ(store::fileErrorReason(std::error_code(EDQUOT, std::generic_category())),
              QStringLiteral("Brak miejsca na dysku"));
#endif
}

TEST(SystemFileOps, RemovesALargeFolderButNothingItsLinksPointTo)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    put(outside.filePath("kept.jpg"), "kept");
    QDir().mkpath(outside.filePath("folder"));
    put(outside.filePath("folder/also-kept.jpg"), "kept");
    const QString folder = dir.filePath("photos");
    // Spreads 80 folders over three years: i = 4 gives 2021/p4. The loop also creates the year
    // folders that the links below are placed in.
    for (int i = 0; i < 80; ++i) {
        put(folder + QStringLiteral("/%1/p%2/a.jpg").arg(2020 + i % 3).arg(i), "photo");
    }
    ASSERT_TRUE(QFile::link(outside.filePath("kept.jpg"), folder + "/2020/link.jpg"));
    // A removal that followed this link would go on to delete also-kept.jpg outside the tree.
    ASSERT_TRUE(QFile::link(outside.filePath("folder"), folder + "/2021/linked-folder"));

    store::SystemFileOps files;
    files.remove(folder);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(read(outside.filePath("kept.jpg")), "kept");
    EXPECT_EQ(read(outside.filePath("folder/also-kept.jpg")), "kept");
    EXPECT_NO_THROW(files.remove(folder));  // already gone
}

namespace {

// Counts this process's open descriptors. The one used to list the folder is part of every count,
// so it cancels out when two counts are compared. QDir::System keeps entries for sockets and
// pipes, whose links point to no real file.
int openDescriptors()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd"))
                                .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                                .size());
}

}  // namespace

TEST(SystemFileOps, EveryFailedCopyClosesBothFilesAndLeavesNoPartialTarget)
{
    if (!QFileInfo::exists(QStringLiteral("/proc/self/fd"))) {
        GTEST_SKIP() << "no /proc/self/fd here";
    }
    QTemporaryDir dir;
    put(dir.filePath("a.jpg"), QByteArray(3 * 1024 * 1024, 'a'));
    QDir().mkpath(dir.filePath("folder"));
    const auto noSpace = std::make_error_code(std::errc::no_space_on_device);
    const auto ioError = std::make_error_code(std::errc::io_error);
    struct Case {
        const char* what;
        QString from;
        QString to;
        // None for rows where the paths themselves cause the failure; otherwise the step at which
        // the hook reports the error.
        std::optional<store::CopyStep> step;
        std::error_code error;
        const char* reason;
    };
    // The last row matters because a system may report a write error only on closing. The copy
    // then counts as failed even though all content was handed over.
    const Case cases[] = {
        {"source missing",
         dir.filePath("missing.jpg"),
         dir.filePath("t.jpg"),
         {},
         {},
         "Nie ma takiego pliku"},
        {"source is a folder", dir.filePath("folder"), dir.filePath("t.jpg"), {}, {}, ""},
        {"target folder missing",
         dir.filePath("a.jpg"),
         dir.filePath("none/t.jpg"),
         {},
         {},
         "Nie ma takiego pliku"},
        {"source opened", dir.filePath("a.jpg"), dir.filePath("t.jpg"), store::CopyStep::OpenSource,
         ioError, "Błąd odczytu"},
        {"source read", dir.filePath("a.jpg"), dir.filePath("t.jpg"),
         store::CopyStep::ReadSourceStatus, ioError, "Błąd odczytu"},
        {"target opened", dir.filePath("a.jpg"), dir.filePath("t.jpg"), store::CopyStep::OpenTarget,
         noSpace, "Brak miejsca"},
        {"content written", dir.filePath("a.jpg"), dir.filePath("t.jpg"),
         store::CopyStep::CopyContent, noSpace, "Brak miejsca"},
        {"target closed", dir.filePath("a.jpg"), dir.filePath("t.jpg"),
         store::CopyStep::CloseTarget, ioError, "Błąd odczytu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The hook holds the row by reference, which works because the object lives no longer than
        // this pass of the loop. An empty step equals no CopyStep, so such rows get no planted
        // error.
        store::SystemFileOps files(
            [&c](store::CopyStep step) { return c.step == step ? c.error : std::error_code(); });
        const int before = openDescriptors();
        try {
            files.copyFile(c.from, c.to);
            ADD_FAILURE() << "copied";
        } catch (const store::FileSystemException& e) {
            EXPECT_TRUE(store::errorText(e).contains(QString::fromUtf8(c.reason)))
                << store::errorText(e).toStdString();
        }
        // Whatever step failed, the descriptors opened before it have to be closed again, or
        // repeated failures would use up the process's limit.
        EXPECT_EQ(openDescriptors(), before);
        // Many rows share t.jpg, so a leftover would also blur the result of the rows after it.
        EXPECT_FALSE(QFileInfo::exists(c.to));
    }

    // A real full disk, and one planted through the seam the backup tests use.
    if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
        store::SystemFileOps files;
        const int before = openDescriptors();
        EXPECT_THROW(files.copyFile(dir.filePath("a.jpg"), QStringLiteral("/dev/full")),
                     store::FileSystemException);
        EXPECT_EQ(openDescriptors(), before);
    }
    test::FaultyFileOps faulty;
    // Plants the error on the second copy only: first.jpg succeeds, second.jpg fails and third.jpg
    // succeeds again.
    faulty.failWith(store::FileOpKind::Copy, 2, noSpace);
    const int before = openDescriptors();
    faulty.copyFile(dir.filePath("a.jpg"), dir.filePath("first.jpg"));
    try {
        faulty.copyFile(dir.filePath("a.jpg"), dir.filePath("second.jpg"));
        ADD_FAILURE() << "copied";
    } catch (const store::FileSystemException& e) {
        EXPECT_TRUE(store::errorText(e).contains(QStringLiteral("Brak miejsca na dysku")));
    }
    EXPECT_EQ(openDescriptors(), before);
    // The earlier copy must stay complete; cleaning up after a failure may touch only the failed
    // target.
    EXPECT_EQ(read(dir.filePath("first.jpg")), read(dir.filePath("a.jpg")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("second.jpg")));
    faulty.copyFile(dir.filePath("a.jpg"), dir.filePath("third.jpg"));  // the fault is spent
    EXPECT_EQ(openDescriptors(), before);
}
