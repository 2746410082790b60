/*
 * Pins down the shared wording and lookup rules for vehicle damage: the letter and label of a
 * kind, the presets of a view, the match between a preset and a placed marker, and the legend and
 * counts drawn from marker lists. The tests call free functions and compare their results with
 * literal Polish texts, so a changed word, separator or order in the vocabulary shows up here. The
 * markers they pass in come from one helper, which numbers them so that two otherwise equal
 * markers can still be told apart.
 */
#include "protocols/core/DamageVocabulary.h"
#include "store/records/Companions.h"
#include "support/RecordFactory.h"

#include <gtest/gtest.h>

using namespace welmora::protocols;
using welmora::store::DamageKind;
using welmora::store::DamageMarker;
using welmora::store::DamageView;

namespace {

// Shared by all tests in this file and never reset, so ids go on as m1, m2, m3 across tests.
// Compare ids of markers with each other, not with a fixed number.
int serial = 0;

// A note left out stays unset in the companion, while a null QString is set as a note that is
// present but empty. Tests below need both forms.
DamageMarker marker(DamageView view, DamageKind kind, std::optional<QString> note = std::nullopt)
{
    const auto t = welmora::store::DateTime::utcTime(2026, 3, 14, 10, 0, 0);
    auto values = welmora::store::DamageMarkersCompanion::insert(
        QStringLiteral("m%1").arg(++serial), t, t, QStringLiteral("p1"), view, kind, 0.5, 0.5);
    if (note) {
        values.setNote(*note);
    }
    return welmora::test::recordOf<DamageMarker>(values);
}

}  // namespace

TEST(DamageVocabulary, KindsHaveTheirLettersLabelsAndLegendLabels)
{
    const std::vector<std::tuple<DamageKind, QString, QString>> table{
        {DamageKind::scratch, "R", "Rysa"},          {DamageKind::dent, "W", "Wgniecenie"},
        {DamageKind::chip, "O", "Odprysk lakieru"},  {DamageKind::crack, "P", "Pęknięcie"},
        {DamageKind::missing, "B", "Brak elementu"}, {DamageKind::other, "?", "Inne"},
    };
    for (const auto& [kind, letter, label] : table) {
        EXPECT_EQ(damageKindLetter(kind), letter);
        EXPECT_EQ(damageKindLabel(kind), label);
        EXPECT_EQ(damageKindLegendLabel(kind), letter + QStringLiteral(" — ") + label);
    }
}

TEST(DamageVocabulary, TheRightSideMirrorsTheLeftSidePresets)
{
    const std::vector<DamagePreset> left = damagePresetsForView(DamageView::left);
    const std::vector<DamagePreset> right = damagePresetsForView(DamageView::right);
    ASSERT_EQ(left.size(), 5u);
    ASSERT_EQ(right.size(), left.size());
    for (size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(right[i].note, left[i].note);
        EXPECT_EQ(right[i].kind, left[i].kind);
        EXPECT_EQ(right[i].y, left[i].y);
        // Only x is flipped, so a preset at 0.82 on the left lands at 0.18 on the right. The
        // subtraction may round, hence the tolerant comparison here and the exact one for y.
        EXPECT_DOUBLE_EQ(right[i].x, 1.0 - left[i].x);
    }
    // Fixed values anchor the first preset; the loop alone would still pass if both sides moved
    // together.
    EXPECT_EQ(right[0].note, QStringLiteral("Otarta felga przednia"));
    EXPECT_NEAR(right[0].x, 0.18, 1e-9);
    EXPECT_EQ(right[0].y, 0.65);
    EXPECT_EQ(damagePresetsForView(DamageView::top).size(), 8u);
    EXPECT_EQ(damagePresetsForView(DamageView::front).size(), 5u);
    EXPECT_EQ(damagePresetsForView(DamageView::rear).size(), 4u);
    EXPECT_TRUE(isDamageViewMirrored(DamageView::right));
    EXPECT_EQ(damageViewAsset(DamageView::right), damageViewAsset(DamageView::left));
}

TEST(DamageVocabulary, APresetChipFollowsTheFirstMarkerOfItsViewWithExactlyItsNote)
{
    const DamagePreset roof = damagePresetsForView(DamageView::top)[3];
    // Guards the index above: if the presets of the top view are reordered, the test stops here
    // instead of failing on unrelated markers.
    ASSERT_EQ(roof.note, QStringLiteral("Wgniecenie na dachu"));
    const DamageMarker elsewhere = marker(DamageView::front, DamageKind::dent, roof.note);
    const DamageMarker almost = marker(DamageView::top, DamageKind::dent, roof.note + " ");
    const DamageMarker first = marker(DamageView::top, DamageKind::scratch, roof.note);
    const DamageMarker second = marker(DamageView::top, DamageKind::dent, roof.note);

    // One candidate has the right note on the wrong view, the other the right view but a trailing
    // space, so neither counts.
    EXPECT_FALSE(presetMarkerOf(roof, DamageView::top, {elsewhere, almost}));
    const auto found = presetMarkerOf(roof, DamageView::top, {elsewhere, almost, first, second});
    ASSERT_TRUE(found);
    // The two matching markers differ in kind and each is found in its turn, so the kind plays no
    // part in the match.
    EXPECT_EQ(found->id(), first.id());
    // Once the first is gone the second one selects the chip again.
    EXPECT_EQ(presetMarkerOf(roof, DamageView::top, {second})->id(), second.id());
}

TEST(DamageVocabulary, NotesCountWhenPresentAndNotEmptyEvenIfBlank)
{
    EXPECT_FALSE(markerHasNote(marker(DamageView::top, DamageKind::dent)));
    EXPECT_FALSE(markerHasNote(marker(DamageView::top, DamageKind::dent, QString())));
    EXPECT_TRUE(markerHasNote(marker(DamageView::top, DamageKind::dent, QStringLiteral(" "))));
}

TEST(DamageVocabulary, TheLegendListsDistinctKindsInOrderThenTheNotesIssueFirst)
{
    const std::vector<DamageMarker> issue{
        marker(DamageView::rear, DamageKind::crack, QStringLiteral("lampa")),
        marker(DamageView::top, DamageKind::scratch),
    };
    const std::vector<DamageMarker> markers{
        marker(DamageView::front, DamageKind::scratch, QString()),
        marker(DamageView::left, DamageKind::missing, QStringLiteral(" ")),
        marker(DamageView::right, DamageKind::dent, QStringLiteral("drzwi")),
    };
    const DamageLegendText text = damageLegendText(issue, markers);
    // Kinds follow the order of the table in the first test, not the order of the markers: the
    // crack comes first in the input but third here. The scratch is in both lists and is named
    // once.
    EXPECT_EQ(text.kindsLine,
              QStringLiteral("R — Rysa   ·   W — Wgniecenie   ·   P — Pęknięcie   ·   "
                             "B — Brak elementu"));
    // Note lines keep the input order, issue markers before the others. The unset and the empty
    // note give no line, while the blank one does, which is why its line ends in two spaces.
    EXPECT_EQ(text.noteLines,
              QStringList({QStringLiteral("P · Tył — lampa"), QStringLiteral("B · Lewa strona —  "),
                           QStringLiteral("W · Prawa strona — drzwi")}));
    EXPECT_EQ(damageLegendText({}, {}).kindsLine, QString());
}

TEST(DamageVocabulary, CountsAndShownViewsFollowDeclarationOrder)
{
    const std::vector<DamageMarker> issue{marker(DamageView::rear, DamageKind::crack)};
    const std::vector<DamageMarker> markers{marker(DamageView::front, DamageKind::dent),
                                            marker(DamageView::front, DamageKind::dent),
                                            marker(DamageView::top, DamageKind::dent)};
    // Index 0 is the top view and index 3 the front. The rear marker belongs to the issue list,
    // which is not passed here, so the last count stays 0.
    EXPECT_EQ(markerCountsByView(markers), (std::array<int, 5>{1, 0, 0, 2, 0}));
    EXPECT_EQ(damageViewsWithMarkers(issue, markers),
              (std::vector<DamageView>{DamageView::top, DamageView::front, DamageView::rear}));
    EXPECT_TRUE(damageViewsWithMarkers({}, {}).empty());
}
