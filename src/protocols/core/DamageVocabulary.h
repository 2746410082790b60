#pragma once

#include "store/records/Enums.h"
#include "store/records/Records.h"

#include <QRectF>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// The words and the fixed figures of the damage map: the letters and labels
// of the damage kinds, the five views with their drawings, proportions and
// plate boxes, and the quick presets. Shared by the map, the read-only schema
// and the protocol PDF.
namespace welmora::protocols {

using store::DamageKind;
using store::DamageMarker;
using store::DamageView;

inline constexpr std::array<DamageView, 5> kDamageViews{
    DamageView::top, DamageView::left, DamageView::right, DamageView::front, DamageView::rear};
inline constexpr std::array<DamageKind, 6> kDamageKinds{DamageKind::scratch, DamageKind::dent,
                                                        DamageKind::chip,    DamageKind::crack,
                                                        DamageKind::missing, DamageKind::other};

QString damageKindLetter(DamageKind kind);
QString damageKindLabel(DamageKind kind);
// The letter, " — " and the label: "R — Rysa".
QString damageKindLegendLabel(DamageKind kind);
QString damageViewLabel(DamageView view);

// Width to height of the view's drawing; every layout of the view uses it.
double damageViewAspectRatio(DamageView view);
// The resource path of the view's picture (the side picture serves both sides).
QString damageViewAsset(DamageView view);
// The right side shows the side picture mirrored about its vertical centre line.
bool isDamageViewMirrored(DamageView view);
// The drawing's natural height in the editable panel.
int damageViewPanelHeight(DamageView view);
// The column width of the view in the read-only schema.
int damageViewSchemaWidth(DamageView view);
// Where the registration plate sits, in fractions of the drawing; front and rear only.
std::optional<QRectF> damageViewPlateBox(DamageView view);

struct DamagePreset {
    QString note;
    DamageKind kind;
    double x;
    double y;

    bool operator==(const DamagePreset&) const = default;
};

// The quick presets of a view, in the order the chips show them.
std::vector<DamagePreset> damagePresetsForView(DamageView view);

inline bool isMarkerOnView(DamageView view, const DamageMarker& marker)
{
    return marker.view() == view;
}
// The note is present and not empty; a note of spaces counts.
bool markerHasNote(const DamageMarker& marker);

// The first marker of `markers` on `view` whose note equals the preset's note
// exactly: the marker that makes the preset's chip selected.
std::optional<DamageMarker> presetMarkerOf(const DamagePreset& preset, DamageView view,
                                           const std::vector<DamageMarker>& markers);

// How many markers lie on each view, in the order of kDamageViews.
std::array<int, 5> markerCountsByView(const std::vector<DamageMarker>& markers);

// The legend under the read-only schema, over the issue markers followed by
// the markers: the first line lists the distinct kinds in declaration order
// ("R — Rysa   ·   W — Wgniecenie"), then one line per marker with a note.
struct DamageLegendText {
    QString kindsLine;
    QStringList noteLines;  // "R · Przód — note"
};
DamageLegendText damageLegendText(const std::vector<DamageMarker>& issueMarkers,
                                  const std::vector<DamageMarker>& markers);

// The views, in declaration order, that hold at least one of the markers.
std::vector<DamageView> damageViewsWithMarkers(const std::vector<DamageMarker>& issueMarkers,
                                               const std::vector<DamageMarker>& markers);

}  // namespace welmora::protocols
