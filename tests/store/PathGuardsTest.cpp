/*
 * Checks the two guards that stand between outside input and the file system: one accepts or
 * refuses an identifier by its form, the other a path by where it really leads. Both report a
 * refusal as InvalidArgumentException, with the argument's name, the refused value and a fixed
 * Polish message, and the tests check all three. The path tests build real folders and symbolic
 * links in a temporary directory, because the answer depends on what is on disk and not only on
 * the text.
 */
#include "store/files/PathGuards.h"
#include "store/records/StoreErrors.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace welmora::store;

TEST(PathGuards, SafeIdentifierTable)
{
    struct Case {
        QString id;
        bool passes;
    };
    // The limits sit side by side: 80 characters pass and 81 do not. Windows device names are
    // refused in either letter case and with extensions, judged by the part before the first dot,
    // so "lpt9.tar.gz" fails while "console" and "COM10" pass. Single dots are fine inside, but
    // not doubled or at the end.
    const Case cases[] = {
        {QStringLiteral("3f2b8c1e-9d4a-4b7e-8f01-2a3b4c5d6e7f"), true},
        {QStringLiteral("WYD-2026-0001-5F3A09C2"), true},
        {QString(80, QLatin1Char('a')), true},
        {QStringLiteral("a.b_c#d-e"), true},
        {QStringLiteral("console"), true},
        {QStringLiteral("COM10"), true},
        {QString(), false},
        {QString(81, QLatin1Char('a')), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("a b"), false},
        {QStringLiteral("żuk"), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("a..b"), false},
        {QStringLiteral("CON"), false},
        {QStringLiteral("nul.txt"), false},
        {QStringLiteral("Com1"), false},
        {QStringLiteral("lpt9.tar.gz"), false},
        {QStringLiteral("aux"), false},
        {QStringLiteral("PRN.pdf"), false},
        {QStringLiteral("abc."), false},
        {QStringLiteral("abc "), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        // An accepted identifier comes back unchanged, so callers can use the result directly.
        if (c.passes) {
            EXPECT_EQ(checkSafeIdentifier(c.id, QStringLiteral("protokołu")), c.id);
            continue;
        }
        try {
            checkSafeIdentifier(c.id, QStringLiteral("protokołu"));
            // Not fatal, so the rest of the table still runs after a wrongly accepted identifier.
            ADD_FAILURE() << "accepted";
        } catch (const InvalidArgumentException& e) {
            EXPECT_EQ(e.argumentName(), QStringLiteral("id"));
            EXPECT_EQ(e.value(), c.id);
            EXPECT_EQ(e.message(),
                      QStringLiteral(
                          "Identyfikator protokołu ma nieoczekiwaną postać i został odrzucony."));
        }
    }
}

namespace {

// A support directory ".../base/photos" with a sibling ".../base/photos2" and
// a folder ".../base/outside".
class InsideDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(base_.path()).mkpath(QStringLiteral("photos/2026")));
        ASSERT_TRUE(QDir(base_.path()).mkpath(QStringLiteral("photos2")));
        ASSERT_TRUE(QDir(base_.path()).mkpath(QStringLiteral("outside")));
    }
    // Joins the text without cleaning it, so dots, doubled steps and trailing slashes reach the
    // guard just as the table writes them.
    QString at(const QString& rel) const { return base_.path() + QLatin1Char('/') + rel; }
    // Turns the guard's exception into a bool for the tables and checks the content of the refusal
    // on the way. An exception of another type is not caught and fails the test.
    bool inside(const QString& path) const
    {
        try {
            ensureInsideDataDirectory(DataDir(at(QStringLiteral("photos"))), path);
            return true;
        } catch (const InvalidArgumentException& e) {
            EXPECT_EQ(e.argumentName(), QStringLiteral("path"));
            EXPECT_EQ(e.value(), path);
            EXPECT_EQ(e.message(),
                      QStringLiteral("Próba zapisu poza katalogiem danych aplikacji."));
            return false;
        }
    }
    QTemporaryDir base_;
};

}  // namespace

TEST_F(InsideDirectory, PathTable)
{
    // Three links inside photos: one to a folder outside, one to an outside file that does not
    // exist, and one that stays inside. A symbolic link can be made without its target, which the
    // second relies on.
    ASSERT_TRUE(QFile::link(at(QStringLiteral("outside")), at(QStringLiteral("photos/out"))));
    ASSERT_TRUE(QFile::link(at(QStringLiteral("outside/new.jpg")),
                            at(QStringLiteral("photos/dangling.jpg"))));
    ASSERT_TRUE(QFile::link(at(QStringLiteral("photos/2026")), at(QStringLiteral("photos/year"))));
    struct Case {
        QString path;
        bool passes;
    };
    // Example: "photos/year/../../outside/x" follows year to photos/2026, goes up to photos, then
    // to the base, and ends in outside/x, so it is refused. "photos/./2026/../2027/x" ends in
    // photos/2027/x and passes although 2027 does not exist.
    const Case cases[] = {
        {at(QStringLiteral("photos/2026/abc")), true},          // two folders below, not there yet
        {at(QStringLiteral("photos/2026")), true},              // existing folder
        {at(QStringLiteral("photos/./2026/../2027/x")), true},  // dots that stay inside
        {at(QStringLiteral("photos/year/abc")), true},          // a link that stays inside
        {at(QStringLiteral("photos")), false},                  // the directory itself
        {at(QStringLiteral("photos/")), false},
        {at(QStringLiteral("photos/2026/..")), false},
        {at(QStringLiteral("photos/../outside/x")), false},
        {at(QStringLiteral("photos2/x")), false},  // a sibling sharing the prefix
        {at(QStringLiteral("photos2")), false},
        {at(QStringLiteral("photos/out/x.jpg")), false},  // a link leading outside
        {at(QStringLiteral("photos/out")), false},
        {at(QStringLiteral("photos/dangling.jpg")), false},  // a link to a file not yet there
        {at(QStringLiteral("photos/year/../../outside/x")), false},
        {QStringLiteral("/etc/passwd"), false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(inside(c.path), c.passes);
    }
}

TEST_F(InsideDirectory, LinkFollowedBeforeDotDot)
{
    // ".../photos/deep/.." is ".../photos" by its text, but the system follows
    // the link first and lands in ".../outside".
    ASSERT_TRUE(QDir(at(QStringLiteral("outside"))).mkpath(QStringLiteral("deep")));
    // A guard that shortened the path as text first would see photos/x.jpg and accept it, while
    // the file would be written to outside/x.jpg.
    ASSERT_TRUE(QFile::link(at(QStringLiteral("outside/deep")), at(QStringLiteral("photos/deep"))));
    EXPECT_FALSE(inside(at(QStringLiteral("photos/deep/../x.jpg"))));
}

TEST_F(InsideDirectory, RelativePathsAreResolvedAgainstTheCurrentFolder)
{
    // The current folder belongs to the whole process and here lies in a directory that is deleted
    // with the fixture, so it is put back at the end. The checks between are EXPECTs, which do not
    // leave the test before that.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(at(QStringLiteral("photos"))));
    EXPECT_TRUE(inside(QStringLiteral("2026/a.jpg")));
    EXPECT_FALSE(inside(QStringLiteral("../photos2/a.jpg")));
    EXPECT_FALSE(inside(QStringLiteral(".")));
    QDir::setCurrent(previous);
}
