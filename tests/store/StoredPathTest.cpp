#include "store/files/StoredPath.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace welmora;

TEST(StoredPath, FallsBackToTheSameRelativePlaceOfThisSupportDirectory)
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
    const Case cases[] = {
        // Present where stored: used as it is.
        {dir.filePath("elsewhere.txt"), dir.filePath("elsewhere.txt")},
        // Another computer's support directory, Linux and Windows forms.
        {"/home/other/.local/share/Welmora/Welmora/photos/2026/p1/a.jpg",
         dir.filePath("photos/2026/p1/a.jpg")},
        {"C:\\Users\\anna\\AppData\\Roaming\\Welmora\\Welmora\\branding\\logo.png",
         dir.filePath("branding/logo.png")},
        // Missing in both places: the stored path stays, so the caller sees it missing.
        {"/home/other/photos/2026/p1/gone.jpg", "/home/other/photos/2026/p1/gone.jpg"},
        // Not below photos or branding: never redirected.
        {"/home/other/Welmora/app.db", "/home/other/Welmora/app.db"},
        // A crafted path must not lead out of the support directory.
        {"/x/photos/../../../etc/passwd", "/x/photos/../../../etc/passwd"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store::resolveStoredPath(dir.dataDir(), c.stored), c.expected)
            << c.stored.toStdString();
    }
}
