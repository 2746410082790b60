#include "settings/core/RestoreJournal.h"

#include <gtest/gtest.h>

using welmora::settings::detail::SwapJournal;

namespace {

SwapJournal sampleJournal(bool rollingBack)
{
    SwapJournal journal;
    journal.rollingBack = rollingBack;
    journal.momentUtc = QStringLiteral("2026-03-02T10:15:00.000Z");
    journal.source = QStringLiteral("/media/pendrive/kopia welmora");
    journal.photoFiles = 4217;
    journal.entries = {QStringLiteral("app.db"), QStringLiteral("photos"),
                       QStringLiteral("branding")};
    journal.hadLive = {QStringLiteral("app.db"), QStringLiteral("photos")};
    return journal;
}

}  // namespace

// What the next start reads back is what the restore wrote, in both states:
// the order of the entries decides the order of the undo.
TEST(RestoreJournal, ItsTextReadsBackAsTheSameSwap)
{
    for (const bool rollingBack : {false, true}) {
        const SwapJournal written = sampleJournal(rollingBack);
        const std::optional<SwapJournal> read = SwapJournal::parse(written.text());
        ASSERT_TRUE(read.has_value()) << rollingBack;
        EXPECT_EQ(read->rollingBack, rollingBack);
        EXPECT_EQ(read->momentUtc, written.momentUtc);
        EXPECT_EQ(read->source, written.source);
        EXPECT_EQ(read->photoFiles, written.photoFiles);
        EXPECT_EQ(read->entries, written.entries);
        EXPECT_EQ(read->hadLive, written.hadLive);
    }
}

// A journal that is not whole or not of this form is no journal: the start
// then does not rename anything after it.
TEST(RestoreJournal, ATextOfAnotherFormIsNoJournal)
{
    const QByteArray head = "welmora-restore-swap 1\nswap\n2026-03-02T10:15:00.000Z\n/k\n3\n";
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"empty", ""},
        {"cut after the source", "welmora-restore-swap 1\nswap\n2026-03-02T10:15:00.000Z\n/k\n"},
        {"other version", "welmora-restore-swap 2\nswap\nx\n/k\n3\napp.db old\n"},
        {"unknown state", "welmora-restore-swap 1\nredo\nx\n/k\n3\napp.db old\n"},
        {"unknown entry", head + "secrets old\n"},
        {"unknown mark", head + "app.db moved\n"},
        {"entry without a mark", head + "app.db\n"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(SwapJournal::parse(c.text).has_value()) << c.name;
    }
    EXPECT_TRUE(SwapJournal::parse(head + "app.db new\n").has_value());
}
