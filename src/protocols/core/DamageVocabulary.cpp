/*
 * Holds the fixed facts about damage kinds and views (texts, pictures, sizes, plate boxes and
 * ready-made damages) and the functions that group markers by them. Facts of a view come from one
 * table behind factsOf, except the plate box and the presets, which have their own switches.
 * Positions are fractions of the drawing from its top left corner, so they hold at any drawn size.
 * The legend and the list of views take the handover's markers and the protocol's own separately
 * and combine them.
 */
#include "protocols/core/DamageVocabulary.h"

#include <algorithm>
#include <set>

namespace welmora::protocols {

namespace {

// One row per view. The label holds Polish letters and is read as UTF-8, the resource path as
// Latin-1. The ratio is width over height and has to match the picture, or the drawing is
// stretched and the markers sit off their places.
struct ViewFacts {
    const char* label;
    const char* asset;
    double ratio;
    int panelHeight;
    int schemaWidth;
};

// The rows are function statics, so the returned reference stays valid after the call. Left and
// right name the same picture and differ in the label; isDamageViewMirrored tells them apart for
// drawing.
const ViewFacts& factsOf(DamageView view)
{
    // The ratios are those of the pictures' pixel sizes (530 x 1053,
    // 1283 x 392, 753 x 539, 701 x 483).
    static const ViewFacts top{"Z góry", ":/pojazd/auto-z-gory.png", 0.50332383665717, 360, 150};
    static const ViewFacts left{"Lewa strona", ":/pojazd/auto-z-boku.png", 3.2729591836734695, 134,
                                300};
    static const ViewFacts right{"Prawa strona", ":/pojazd/auto-z-boku.png", 3.2729591836734695,
                                 134, 300};
    static const ViewFacts front{"Przód", ":/pojazd/auto-z-przodu.png", 1.3970315398886828, 210,
                                 220};
    static const ViewFacts rear{"Tył", ":/pojazd/auto-z-tylu.png", 1.4513457556935818, 210, 220};
    switch (view) {
    case DamageView::top:
        return top;
    case DamageView::left:
        return left;
    case DamageView::right:
        return right;
    case DamageView::front:
        return front;
    case DamageView::rear:
        return rear;
    }
    // Reached just by a value outside the enum, which then gets the top view's facts.
    return top;
}

// The plate boxes are written as centre and size, while QRectF wants the corner: centre 0.499 and
// width 0.4 give a left edge of 0.299.
QRectF boxAround(double cx, double cy, double w, double h)
{
    return QRectF(cx - w / 2, cy - h / 2, w, h);
}

// The positions are for the left view, with the front wheel at x = 0.82, so the car faces right.
// The right view reuses this list, so a change here shows on both sides.
std::vector<DamagePreset> leftSidePresets()
{
    return {
        {QStringLiteral("Otarta felga przednia"), DamageKind::chip, 0.82, 0.65},
        {QStringLiteral("Wgniecenie na przednich drzwiach"), DamageKind::dent, 0.56, 0.5},
        {QStringLiteral("Wgniecenie na tylnych drzwiach"), DamageKind::dent, 0.37, 0.5},
        {QStringLiteral("Otarta felga tylna"), DamageKind::chip, 0.22, 0.65},
        {QStringLiteral("Rysy na progu"), DamageKind::scratch, 0.5, 0.73},
    };
}

}  // namespace

// The letters stand for the kind on the legend's lines, so each kind needs its own. They are the
// first letters of the labels in damageKindLabel, apart from the question mark for other.
QString damageKindLetter(DamageKind kind)
{
    switch (kind) {
    case DamageKind::scratch:
        return QStringLiteral("R");
    case DamageKind::dent:
        return QStringLiteral("W");
    case DamageKind::chip:
        return QStringLiteral("O");
    case DamageKind::crack:
        return QStringLiteral("P");
    case DamageKind::missing:
        return QStringLiteral("B");
    case DamageKind::other:
        return QStringLiteral("?");
    }
    return QStringLiteral("?");
}

QString damageKindLabel(DamageKind kind)
{
    switch (kind) {
    case DamageKind::scratch:
        return QStringLiteral("Rysa");
    case DamageKind::dent:
        return QStringLiteral("Wgniecenie");
    case DamageKind::chip:
        return QStringLiteral("Odprysk lakieru");
    case DamageKind::crack:
        return QStringLiteral("Pęknięcie");
    case DamageKind::missing:
        return QStringLiteral("Brak elementu");
    case DamageKind::other:
        return QStringLiteral("Inne");
    }
    return QStringLiteral("Inne");
}

QString damageKindLegendLabel(DamageKind kind)
{
    return damageKindLetter(kind) + QStringLiteral(" — ") + damageKindLabel(kind);
}

QString damageViewLabel(DamageView view)
{
    return QString::fromUtf8(factsOf(view).label);
}

double damageViewAspectRatio(DamageView view)
{
    return factsOf(view).ratio;
}

QString damageViewAsset(DamageView view)
{
    return QString::fromLatin1(factsOf(view).asset);
}

// The right view flips the picture it shares with the left one. damagePresetsForView turns the x
// of its presets to match, so the two have to change together.
bool isDamageViewMirrored(DamageView view)
{
    return view == DamageView::right;
}

int damageViewPanelHeight(DamageView view)
{
    return factsOf(view).panelHeight;
}

int damageViewSchemaWidth(DamageView view)
{
    return factsOf(view).schemaWidth;
}

std::optional<QRectF> damageViewPlateBox(DamageView view)
{
    switch (view) {
    case DamageView::front:
        return boxAround(0.499, 0.769, 0.4, 0.117);
    case DamageView::rear:
        return boxAround(0.474, 0.463, 0.348, 0.168);
    // A view not named above has no plate, and plateRect passes that on as no rectangle.
    default:
        return std::nullopt;
    }
}

// The note text of a preset is also what presetMarkerOf recognises it by, so texts must differ
// within one view. The same text may appear in two views, as the scratched front bumper does in
// top and front.
std::vector<DamagePreset> damagePresetsForView(DamageView view)
{
    switch (view) {
    case DamageView::top:
        return {
            {QStringLiteral("Rysa na przednim zderzaku"), DamageKind::scratch, 0.5, 0.03},
            {QStringLiteral("Rysy na masce"), DamageKind::scratch, 0.5, 0.14},
            {QStringLiteral("Pęknięta szyba przednia"), DamageKind::crack, 0.5, 0.29},
            {QStringLiteral("Wgniecenie na dachu"), DamageKind::dent, 0.5, 0.58},
            {QStringLiteral("Rysy na klapie bagażnika"), DamageKind::scratch, 0.5, 0.78},
            {QStringLiteral("Rysa na tylnym zderzaku"), DamageKind::scratch, 0.5, 0.85},
            {QStringLiteral("Uszkodzone lusterko lewe"), DamageKind::other, 0.05, 0.36},
            {QStringLiteral("Uszkodzone lusterko prawe"), DamageKind::other, 0.95, 0.36},
        };
    case DamageView::left:
        return leftSidePresets();
    case DamageView::right: {
        std::vector<DamagePreset> presets = leftSidePresets();
        for (DamagePreset& preset : presets) {
            // Mirrors the place left to right and keeps the height: the front wheel at 0.82 moves
            // to 0.18.
            preset.x = 1.0 - preset.x;
        }
        return presets;
    }
    case DamageView::front:
        return {
            {QStringLiteral("Rysa na przednim zderzaku"), DamageKind::scratch, 0.5, 0.85},
            {QStringLiteral("Wgniecenie na masce"), DamageKind::dent, 0.5, 0.35},
            {QStringLiteral("Pęknięty reflektor lewy"), DamageKind::crack, 0.15, 0.55},
            {QStringLiteral("Pęknięty reflektor prawy"), DamageKind::crack, 0.85, 0.55},
            {QStringLiteral("Uszkodzona atrapa/grill"), DamageKind::other, 0.5, 0.68},
        };
    case DamageView::rear:
        return {
            {QStringLiteral("Rysa na tylnym zderzaku"), DamageKind::scratch, 0.5, 0.78},
            {QStringLiteral("Wgniecenie na klapie bagażnika"), DamageKind::dent, 0.5, 0.3},
            {QStringLiteral("Pęknięta lampa lewa"), DamageKind::crack, 0.2, 0.5},
            {QStringLiteral("Pęknięta lampa prawa"), DamageKind::crack, 0.8, 0.5},
        };
    }
    return {};
}

bool markerHasNote(const DamageMarker& marker)
{
    return marker.note().has_value() && !marker.note()->isEmpty();
}

// Finds the marker that stands for a preset by view and exact note text, and returns the first
// match. Kind and position are not compared, so a marker of another kind with that note still
// matches. Rewording a preset means that markers noted with the old text are no longer found.
std::optional<DamageMarker> presetMarkerOf(const DamagePreset& preset, DamageView view,
                                           const std::vector<DamageMarker>& markers)
{
    for (const DamageMarker& marker : markers) {
        if (marker.view() == view && marker.note().has_value() && *marker.note() == preset.note) {
            return marker;
        }
    }
    return std::nullopt;
}

std::array<int, 5> markerCountsByView(const std::vector<DamageMarker>& markers)
{
    std::array<int, 5> counts{};
    for (const DamageMarker& marker : markers) {
        // The enum's value is the index, so the views must be numbered 0 to 4; a sixth view needs
        // a larger array here and in damageViewsWithMarkers.
        ++counts[static_cast<size_t>(marker.view())];
    }
    return counts;
}

DamageLegendText damageLegendText(const std::vector<DamageMarker>& issueMarkers,
                                  const std::vector<DamageMarker>& markers)
{
    // The handover's markers come first, which puts their notes above the protocol's own.
    std::vector<DamageMarker> all = issueMarkers;
    all.insert(all.end(), markers.begin(), markers.end());

    // The set drops repeated kinds and sorts them by enum value, so the line reads the same
    // whatever the order of the markers. Two scratches and a dent give two entries. Without
    // markers the line is empty.
    std::set<int> kinds;
    for (const DamageMarker& marker : all) {
        kinds.insert(static_cast<int>(marker.kind()));
    }
    QStringList kindLabels;
    for (int kind : kinds) {
        kindLabels << damageKindLegendLabel(static_cast<DamageKind>(kind));
    }

    DamageLegendText text;
    text.kindsLine = kindLabels.join(QStringLiteral("   ·   "));
    // Notes are not merged: two markers with the same note give two lines. Markers without a note
    // show up in the kinds line alone.
    for (const DamageMarker& marker : all) {
        if (markerHasNote(marker)) {
            text.noteLines << damageKindLetter(marker.kind()) + QStringLiteral(" · ") +
                                  damageViewLabel(marker.view()) + QStringLiteral(" — ") +
                                  *marker.note();
        }
    }
    return text;
}

std::vector<DamageView> damageViewsWithMarkers(const std::vector<DamageMarker>& issueMarkers,
                                               const std::vector<DamageMarker>& markers)
{
    const std::array<int, 5> issueCounts = markerCountsByView(issueMarkers);
    const std::array<int, 5> counts = markerCountsByView(markers);
    std::vector<DamageView> views;
    // The result follows the order of kDamageViews, not of the markers, and names a view once
    // however many markers it has. One with markers from the handover alone is included too.
    for (DamageView view : kDamageViews) {
        const auto index = static_cast<size_t>(view);
        if (issueCounts[index] + counts[index] > 0) {
            views.push_back(view);
        }
    }
    return views;
}

}  // namespace welmora::protocols
