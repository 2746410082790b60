/*
 * Lays out a read-only picture of a protocol's damage: a wrapping row of boxed drawings, one per
 * view with markers, and a text legend below. DamageSchemaView does all its work in the
 * constructor, so other markers need a new widget. It picks the views, builds a SchemaColumn for
 * each and ends with a DamageLegend. Both marker lists have the same type, so the compiler does
 * not notice when they are swapped.
 */
#include "protocols/ui/DamageSchemaView.h"

#include "protocols/core/DamageVocabulary.h"
#include "protocols/ui/DamageDiagram.h"
#include "protocols/ui/DamageMapPanel.h"
#include "views/theme/Theme.h"
#include "views/widgets/WrapLayout.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace welmora::protocols {

namespace theme = views::theme;
using store::DamageMarker;

namespace {

constexpr int kBoxPadding = 12;
// The column is one pixel wider on each side than its box, so that a pin on
// the drawing's edge (half a pin beyond it) is not cut off by the column.
constexpr int kSpare = DamageDiagram::kPinBleed - kBoxPadding;

// One view of the schema: a white box with the drawing and, under it, the
// view's label.
class SchemaColumn : public QWidget {
public:
    SchemaColumn(DamageView view, const std::vector<DamageMarker>& markers,
                 const std::vector<DamageMarker>& issueMarkers,
                 const std::optional<QString>& registration, QWidget* parent)
        : QWidget(parent), diagram_(new DamageDiagram(view, this))
    {
        setObjectName(QStringLiteral("damageSchemaColumn"));
        const int boxWidth = damageViewSchemaWidth(view);
        const int drawingWidth = boxWidth - 2 * kBoxPadding;
        // The width is fixed per view and the height follows from the aspect ratio. A box width of
        // 200 leaves a drawing 176 wide; at a ratio of 2 that is 88 high, and the box becomes 88 +
        // 24 = 112.
        const QSizeF drawing(drawingWidth, drawingWidth / damageViewAspectRatio(view));
        diagram_->setDrawingSize(drawing);
        diagram_->setRegistration(registration);
        diagram_->setMarkers(markers, issueMarkers);
        boxHeight_ = static_cast<int>(std::ceil(drawing.height())) + 2 * kBoxPadding;
        // At the origin the diagram's bleed of kPinBleed equals kSpare + kBoxPadding, the distance
        // from the column's edge to the inside of the box padding.
        diagram_->move(0, 0);

        label_ = theme::makeLabel(damageViewLabel(view), theme::TextRole::bodySmall, this);
        theme::setTone(label_, "muted");
        label_->setObjectName(QStringLiteral("damageSchemaViewLabel"));
        const int labelHeight = label_->sizeHint().height();
        label_->setGeometry(kSpare, kSpare + boxHeight_ + 8, boxWidth, labelHeight);
        // No layout manages the children, so the fixed size has to cover spare, box, the 8 px gap
        // and label. There is no spare below the label, as pins do not reach that far.
        setFixedSize(boxWidth + 2 * kSpare, kSpare + boxHeight_ + 8 + labelHeight);
    }

    DamageDiagram* diagram() const { return diagram_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::white);
        p.setPen(QPen(QColor(0xD5, 0xDA, 0xE2), 1));
        // The half pixel puts the 1 px outline on pixel centres, which keeps it sharp under
        // antialiasing. The diagram is a child widget and is painted over this box.
        const QRectF box(kSpare + 0.5, kSpare + 0.5, width() - 2 * kSpare - 1, boxHeight_ - 1);
        p.drawRoundedRect(box, 6, 6);
    }

private:
    DamageDiagram* diagram_;
    QLabel* label_;
    int boxHeight_ = 0;
};

}  // namespace

DamageLegend::DamageLegend(const std::vector<DamageMarker>& markers,
                           const std::vector<DamageMarker>& issueMarkers, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("damageLegend"));
    // The helper takes the handover's markers first, the reverse of this constructor's order.
    const DamageLegendText text = damageLegendText(issueMarkers, markers);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel* kinds = theme::makeLabel(text.kindsLine, theme::TextRole::bodySmall, this);
    theme::setTone(kinds, "muted");
    kinds->setWordWrap(true);
    column->addWidget(kinds);
    // lines_ is filled in step with the labels, so lines() matches what is shown.
    lines_ << text.kindsLine;
    for (const QString& line : text.noteLines) {
        QLabel* note = theme::makeLabel(line, theme::TextRole::bodySmall, this);
        note->setWordWrap(true);
        column->addWidget(note);
        lines_ << line;
    }
}

DamageSchemaView::DamageSchemaView(const std::vector<DamageMarker>& markers,
                                   const std::vector<DamageMarker>& issueMarkers,
                                   const std::optional<QString>& issueLegendLabel,
                                   const std::optional<QString>& registration, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("damageSchemaView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Here too the handover's markers go first. Views found in either list are shown, and an empty
    // result ends the constructor below with just the sentence.
    const std::vector<DamageView> views = damageViewsWithMarkers(issueMarkers, markers);
    if (views.empty()) {
        QLabel* none =
            theme::makeLabel(QStringLiteral("Na tym protokole nie zaznaczono żadnych uszkodzeń."),
                             theme::TextRole::bodySmall, this);
        theme::setTone(none, "muted");
        none->setObjectName(QStringLiteral("damageSchemaEmpty"));
        column->addWidget(none);
        column->addStretch(1);
        return;
    }
    // Two colours need explaining only when handover markers are present; without a label from the
    // caller a default one is used.
    if (!issueMarkers.empty()) {
        column->addWidget(
            makeMarkerOriginLegend(issueLegendLabel.value_or(QStringLiteral("Stan przy wydaniu")),
                                   QStringLiteral("Zaznaczone tutaj"), this));
        column->addSpacing(16);
    }
    auto* wrapHolder = new QWidget(this);
    // The columns carry their spare pixels, so the gaps shrink by as much.
    auto* wrap = new views::WrapLayout(wrapHolder, 20 - 2 * kSpare, 20 - 2 * kSpare);
    for (DamageView view : views) {
        wrap->addWidget(new SchemaColumn(view, markers, issueMarkers, registration, wrapHolder));
    }
    column->addWidget(wrapHolder);
    column->addSpacing(20);
    column->addWidget(new DamageLegend(markers, issueMarkers, this));
    // Takes up the surplus height, so the content stays at the top.
    column->addStretch(1);
}

}  // namespace welmora::protocols
