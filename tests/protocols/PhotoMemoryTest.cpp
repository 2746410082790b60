#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr long kPeakLimitKb = 300 * 1024;

QString probe()
{
    return QString::fromLocal8Bit(WELMORA_PHOTO_MEMORY_PROBE);
}

// Runs the probe and returns what it printed; fails the test when it fails.
QString runProbe(const QStringList& arguments)
{
    QProcess process;
    process.start(probe(), arguments);
    EXPECT_TRUE(process.waitForFinished(180'000)) << arguments.join(' ').toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Phones make photos of 50 to 200 megapixels, and a PNG of one colour takes
// little room on disk whatever its size: neither may take the program over
// 300 MB while it is imported, judged, shown small and printed.
TEST(PhotoMemory, ImportingAHugePhotoStaysUnder300MegabytesAndItIsStillJudgedAndShown)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        const char* writer;
        int width;
        int height;
    };
    const Case cases[] = {
        {"200mp.jpg", "write-jpeg", 16320, 12240},
        {"15000.png", "write-png", 15000, 15000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        runProbe({QString::fromLatin1(c.writer), path, QString::number(c.width),
                  QString::number(c.height)});
        const QString out = runProbe({QStringLiteral("import"), path});
        const auto peak = QRegularExpression(QStringLiteral("VmHWM (\\d+)")).match(out);
        ASSERT_TRUE(peak.hasMatch()) << out.toStdString();
        const long kb = peak.captured(1).toLong();
        std::printf("%s (%lld bytes): peak resident %ld kB\n", c.name,
                    static_cast<long long>(QFile(path).size()), kb);
        EXPECT_LE(kb, kPeakLimitKb) << out.toStdString();
        // Measured and decoded small, not refused.
        EXPECT_TRUE(out.contains(QStringLiteral("kind 0, verdict "))) << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("verdict none"))) << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral(": no"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("pdf yes"))) << out.toStdString();
        QFile::remove(path);
    }
}

}  // namespace
