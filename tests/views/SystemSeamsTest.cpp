#include "views/platform/Seams.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Puts a stand-in for `program` first in PATH: it writes the arguments it
// was given, each ended by a NUL byte, to a file beside itself.
class FakeProgram {
public:
    explicit FakeProgram(const QString& program) : savedPath_(qgetenv("PATH"))
    {
        script_ = dir_.filePath(program);
        QFile file(script_);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.args.tmp\"\nmv \"$0.args.tmp\" \"$0.args\"\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir_.path().toLocal8Bit() + ':' + savedPath_);
    }
    ~FakeProgram() { qputenv("PATH", savedPath_); }

    QString folder() const { return dir_.path(); }

    // The arguments of its one run, once it has ended.
    QStringList arguments() const
    {
        QFile file(script_ + QStringLiteral(".args"));
        if (!QTest::qWaitFor([&file] { return file.exists(); }, 5000) ||
            !file.open(QIODevice::ReadOnly)) {
            return {QStringLiteral("<not run>")};
        }
        QStringList args = QString::fromLocal8Bit(file.readAll()).split(QChar(0));
        args.removeLast();  // after the last NUL
        return args;
    }

private:
    QTemporaryDir dir_;
    QByteArray savedPath_;
    QString script_;
};

// A path that a shell would take apart and run pieces of.
QString hostilePath(const QString& folder)
{
    return folder + QStringLiteral("/Protokół a b; $(touch ") + folder +
           QStringLiteral("/pwned) `touch x` 'q' \"d\" & | > x.pdf");
}

TEST(SystemSeams, ViewerGetsThePathAsOneArgumentAndNoShellRunsIt)
{
    FakeProgram viewer(QStringLiteral("xdg-open"));
    const QString path = hostilePath(viewer.folder());
    welmora::views::SystemDocumentOpener opener;
    ASSERT_TRUE(opener.open(path));
    EXPECT_EQ(viewer.arguments(), QStringList{path});
    EXPECT_FALSE(QFile::exists(viewer.folder() + QStringLiteral("/pwned")));
}

TEST(SystemSeams, MailProgramGetsTheSubjectAndTheAttachment)
{
    FakeProgram mail(QStringLiteral("xdg-email"));
    const QString path = hostilePath(mail.folder());
    const QString subject = QStringLiteral("Protokół WYD/2026/0001; $(rm -rf x)");
    welmora::views::SystemDocumentSharer sharer;
    ASSERT_TRUE(sharer.share(path, subject));
    EXPECT_EQ(mail.arguments(), (QStringList{QStringLiteral("--subject"), subject,
                                             QStringLiteral("--attach"), path}));
    EXPECT_FALSE(QFile::exists(mail.folder() + QStringLiteral("/pwned")));
}

}  // namespace
