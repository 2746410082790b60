#include "store/files/StoredPath.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace welmora;

TEST(StoredPath, ReadsOnlyInsideThisSupportDirectory)
{
    test::TempDataDir dir;
    QDir().mkpath(dir.filePath("photos/2026/p1"));
    QDir().mkpath(dir.filePath("branding"));
    QFile(dir.filePath("photos/2026/p1/a.jpg")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("branding/logo.png")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("elsewhere.txt")).open(QIODevice::WriteOnly);

    struct Case {
        QString stored;
        QString expected;
    };
    QTemporaryDir otherSupport;  // an old support directory that still exists
    QDir().mkpath(otherSupport.filePath("photos/2026/p1"));
    QFile(otherSupport.filePath("photos/2026/p1/a.jpg")).open(QIODevice::WriteOnly);
    QFile(otherSupport.filePath("app.db")).open(QIODevice::WriteOnly);
    QFile(otherSupport.filePath("photos/2026/p1/only-there.jpg")).open(QIODevice::WriteOnly);
    QDir().mkpath(dir.filePath("photos/2026/linked"));
    QFile::link(otherSupport.filePath("photos/2026/p1/a.jpg"),
                dir.filePath("photos/2026/linked/a.jpg"));

    const Case cases[] = {
        // Inside this support directory: used as it is.
        {dir.filePath("elsewhere.txt"), dir.filePath("elsewhere.txt")},
        {dir.filePath("photos/2026/p1/not-yet.jpg"), dir.filePath("photos/2026/p1/not-yet.jpg")},
        // Another computer's support directory, Linux and Windows forms.
        {"/home/other/.local/share/Welmora/Welmora/photos/2026/p1/a.jpg",
         dir.filePath("photos/2026/p1/a.jpg")},
        {"C:\\Users\\anna\\AppData\\Roaming\\Welmora\\Welmora\\branding\\logo.png",
         dir.filePath("branding/logo.png")},
        // An old support directory whose files are still there: read here, never there.
        {otherSupport.filePath("photos/2026/p1/a.jpg"), dir.filePath("photos/2026/p1/a.jpg")},
        {otherSupport.filePath("photos/2026/p1/only-there.jpg"),
         dir.filePath("photos/2026/p1/only-there.jpg")},
        // Missing here too: the place here, where the caller finds nothing.
        {"/home/other/photos/2026/p1/gone.jpg", dir.filePath("photos/2026/p1/gone.jpg")},
        // Not below photos or branding, or climbing: never read.
        {"/home/other/Welmora/app.db", ""},
        {otherSupport.filePath("app.db"), ""},
        {"/x/photos/../../../etc/passwd", ""},
        {"/x/photos/../app.db", ""},
        {dir.filePath("photos/../app.db"), ""},
        {"C:\\x\\photos\\..\\app.db", ""},
        {"/x/photos", ""},
        // A link inside that leads out counts as outside.
        {dir.filePath("photos/2026/linked/a.jpg"), ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store::resolveStoredPath(dir.dataDir(), c.stored), c.expected)
            << c.stored.toStdString();
    }
}
