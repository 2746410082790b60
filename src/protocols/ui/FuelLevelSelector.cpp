/*
 * Links a dial, a row of chips and a status pill to one text field, which holds the actual value.
 * A pick on the dial or a click on a chip ends in setLevel, which writes the field. The field's
 * textChanged signal then runs showText, which updates the dial, the pill and the chips, so typed
 * text takes the same route as a pick. The dial keeps a fraction just for drawing and rebuilds its
 * geometry from the current width whenever it measures, paints or handles the pointer.
 */
#include "protocols/ui/FuelLevelSelector.h"

#include "protocols/core/FuelLevel.h"
#include "protocols/ui/ChoiceChip.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Accessibility.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/WrapLayout.h"

#include <QConicalGradient>
#include <QGraphicsBlurEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace welmora::protocols {

using views::theme::withAlpha;

namespace theme = views::theme;
namespace colors = views::theme::colors;

namespace {

const QColor kTrack{35, 41, 57};
const QColor kTickGrey{124, 132, 150};
const QColor kQuarterRed{198, 64, 47};
const QColor kLight{238, 240, 244};
const QColor kGaugeBlue{45, 107, 216};

constexpr int kArcPoints = 48;

QPolygonF arcPolyline(const FuelGaugeGeometry& g, double upTo)
{
    // The 49 points are spread over the part from 0 to upTo, not over the whole arc, so a short
    // fill stays as smooth as the track. For upTo 0.5 the step is 1/96.
    QPolygonF line;
    for (int j = 0; j <= kArcPoints; ++j) {
        line << g.pointAt(static_cast<double>(j) / kArcPoints * upTo, g.radius);
    }
    return line;
}

// A disc with a Gaussian-looking blur: rings of falling opacity out to
// about two sigma beyond the radius.
void blurredDisc(QPainter& p, QPointF centre, double radius, const QColor& colour, double sigma)
{
    // For a radius of 15 and a sigma of 6 the reach is 27: full colour up to 9, half the opacity
    // at 15, nothing at 27. Gradient stops are fractions of the reach, here 1/3, about 0.56 and 1.
    const double reach = radius + 2 * sigma;
    QRadialGradient gradient(centre, reach);
    // A sigma larger than the radius would give a negative stop, which QGradient does not accept.
    const double inner = std::max(0.0, (radius - sigma) / reach);
    gradient.setColorAt(0, colour);
    gradient.setColorAt(inner, colour);
    gradient.setColorAt(radius / reach, withAlpha(colour, colour.alphaF() * 0.5));
    gradient.setColorAt(1, withAlpha(colour, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(centre, reach, reach);
}

void drawCentredText(QPainter& p, QPointF centre, const QString& text, const QFont& font,
                     const QColor& colour)
{
    p.setFont(font);
    p.setPen(colour);
    const QFontMetricsF fm(font);
    // The box is far wider than the texts need; it serves to centre them on the point in both
    // directions.
    const QRectF box(centre.x() - 200, centre.y() - fm.height() / 2, 400, fm.height());
    p.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

FuelGauge::FuelGauge(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fuelGauge"));
    setAccessibleName(QStringLiteral("Poziom paliwa"));
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height follows from the width, so a layout has to ask heightForWidth instead of relying
    // on the size hint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FuelGauge::setFraction(std::optional<double> fraction)
{
    if (fraction == fraction_) {
        return;
    }
    fraction_ = fraction;
    update();
}

int FuelGauge::heightForWidth(int width) const
{
    // Rounding up keeps the last fraction of a pixel of the drawing inside the widget.
    return static_cast<int>(std::ceil(FuelGaugeGeometry(width).height));
}

QSize FuelGauge::sizeHint() const
{
    return {400, heightForWidth(400)};
}

QSize FuelGauge::minimumSizeHint() const
{
    return {104, heightForWidth(104)};
}

void FuelGauge::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int h = heightForWidth(width());
    // Setting a fixed height can cause another resize. The check ends that chain once the height
    // suits the width.
    if (minimumHeight() != h) {
        setFixedHeight(h);
    }
}

void FuelGauge::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pick(event->position());
    }
}

void FuelGauge::mouseMoveEvent(QMouseEvent* event)
{
    // For a move event button() is always NoButton, so the held buttons are tested instead.
    if (event->buttons() & Qt::LeftButton) {
        pick(event->position());
    }
}

void FuelGauge::pick(QPointF pos)
{
    // The dial does not move itself here. The new fraction comes back through setFraction once the
    // field has taken the text. Building the geometry from the same width as in paintEvent keeps
    // the pointer and the drawn arc in step.
    emit levelPicked(fuelLevelAtPointer(FuelGaugeGeometry(width()), pos));
}

void FuelGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const FuelGaugeGeometry g(width());

    // Track.
    p.setPen(QPen(kTrack, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(arcPolyline(g, 1.0));

    // Fill, from the empty end to the level.
    if (fraction_ && *fraction_ > 0) {
        // The sweep runs clockwise on screen from the left end (224°) to the
        // right end (316°); QConicalGradient counts counter-clockwise, so the
        // stops are placed at 360° minus those angles.
        QConicalGradient sweep(g.centre, 0);
        // The stops come to about 0.122 for green, 0.25 for amber at the top of the dial and 0.378
        // for red. The colours belong to places on the dial, so a low level shows the red end and
        // not a squeezed copy of the whole sweep.
        sweep.setColorAt(1.0 - 316.0 / 360.0, QColor(52, 211, 153));
        sweep.setColorAt(1.0 - 270.0 / 360.0, QColor(251, 191, 36));
        sweep.setColorAt(1.0 - 224.0 / 360.0, kQuarterRed);
        p.setPen(QPen(QBrush(sweep), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(arcPolyline(g, *fraction_));
    }

    // Minor ticks at the twentieths that are not quarters.
    p.setPen(QPen(withAlpha(kTickGrey, 0.32), 1.4, Qt::SolidLine, Qt::RoundCap));
    for (int j = 1; j < 20; ++j) {
        if (j % 5 == 0) {
            continue;
        }
        const double f = j / 20.0;
        p.drawLine(g.pointAt(f, g.radius - 8), g.pointAt(f, g.radius - 13));
    }

    // Quarter marks.
    const std::array<std::pair<double, QColor>, 3> quarters{{
        {0.25, kQuarterRed},
        {0.5, withAlpha(kLight, 0.7)},
        {0.75, kGaugeBlue},
    }};
    for (const auto& [f, colour] : quarters) {
        p.setPen(QPen(colour, 2.4, Qt::SolidLine, Qt::FlatCap));
        // These marks run across the 7-wide track, from 8 outside its radius to 10 inside, so they
        // are drawn after the fill to stay visible on it.
        p.drawLine(g.pointAt(f, g.radius + 8), g.pointAt(f, g.radius - 10));
    }

    // Knob.
    if (fraction_) {
        // The knob is built from the bottom up: a blue glow, a shadow shifted down by 1.2, a white
        // disc and a blue core. Coming after the ticks and marks, it covers those beneath it.
        const QPointF knob = g.pointAt(*fraction_, g.radius);
        blurredDisc(p, knob, 15, withAlpha(kGaugeBlue, 0.16), 6);
        blurredDisc(p, knob + QPointF(0, 1.2), 10.5, QColor(0, 0, 0, 46), 3);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(knob, 10.5, 10.5);
        p.setBrush(kGaugeBlue);
        p.drawEllipse(knob, 7, 7);
    }

    // Centre texts.
    const double y0 = 0.66 * g.sagitta + FuelGaugeGeometry::kTopMargin;
    if (!fraction_) {
        drawCentredText(p, QPointF(g.centre.x(), y0), QStringLiteral("Dotknij łuku, aby ustawić"),
                        theme::fontPx(12.5), kTickGrey);
    } else {
        const QString percent = QString::number(qRound(*fraction_ * 100)) + QLatin1Char('%');
        drawCentredText(p, QPointF(g.centre.x(), y0 - 11), percent,
                        theme::fontPx(34, QFont::ExtraBold, -0.5), kLight);
        drawCentredText(p, QPointF(g.centre.x(), y0 + 15), fuelGaugeCaption(*fraction_),
                        theme::fontPx(13, QFont::Bold, 0.8), kGaugeBlue);
    }

    // Scale labels under both ends and the quarters.
    const std::optional<int> current =
        fraction_ ? std::optional<int>(nearestFuelStep(*fraction_)) : std::nullopt;
    for (int i = 0; i < static_cast<int>(kFuelLevels.size()); ++i) {
        const double f = kFuelLevels[static_cast<size_t>(i)].fraction;
        // Only x is taken from the arc; a shared y below its ends puts the labels in one straight
        // row.
        const double x = g.pointAt(f, g.radius).x();
        // An empty optional equals no index, so without a level no label is highlighted.
        const bool on = current == i;
        drawCentredText(p, QPointF(x, g.endY + 13), fuelScaleLabel(i),
                        theme::fontPx(11, on ? QFont::Bold : QFont::DemiBold),
                        on ? kLight : kTickGrey);
    }
}

FuelLevelSelector::FuelLevelSelector(QLineEdit* fuelField, QWidget* parent)
    : QWidget(parent), field_(fuelField)
{
    setObjectName(QStringLiteral("fuelLevelSelector"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    QLabel* caption =
        theme::makeLabel(QStringLiteral("POZIOM PALIWA"), theme::TextRole::labelSmall, this);
    header->addWidget(caption);
    auto* info = new views::IconView(views::icons::Glyph::info, colors::textMuted, 14, this);
    views::setIconTip(info, QStringLiteral("Odczytaj ze wskaźnika w aucie i ustaw tutaj."));
    header->addWidget(info);
    header->addStretch(1);
    pill_ = new views::StatusPill(QString(), store::StatusTone::neutral, views::icons::Glyph::fuel,
                                  this);
    pill_->setObjectName(QStringLiteral("fuelPill"));
    header->addWidget(pill_);
    column->addLayout(header);

    gauge_ = new FuelGauge(this);
    // The dial and the chips share setLevel, so both write the field in the same way.
    connect(gauge_, &FuelGauge::levelPicked, this, &FuelLevelSelector::setLevel);
    column->addWidget(gauge_);

    auto* chips = new QWidget(this);
    auto* wrap = new views::WrapLayout(chips, 8, 8);
    for (int i = 0; i < static_cast<int>(kFuelLevels.size()); ++i) {
        const QString text = fuelLevelText(i);
        auto* chip = new ChoiceChip(text, ChoiceChip::Look::filled, chips);
        chip->setObjectName(QStringLiteral("fuelChip%1").arg(i));
        // The lambda holds its own copy of the level's text, since the loop variable is gone by
        // the time of a click.
        connect(chip, &QAbstractButton::clicked, this, [this, text] { setLevel(text); });
        wrap->addWidget(chip);
        chips_ << chip;
    }
    column->addWidget(chips);

    connect(field_, &QLineEdit::textChanged, this, &FuelLevelSelector::showText);
    // textChanged reports later changes only, so the text already in the field is shown once by
    // hand.
    showText(field_->text());
}

ChoiceChip* FuelLevelSelector::chip(int index) const
{
    // An index outside the list gives a null pointer.
    return chips_.value(index);
}

void FuelLevelSelector::setLevel(const QString& text)
{
    // A drag repeats the same text while it stays near one quarter. Returning here spares the
    // field a setText, which would move its cursor and clear its undo history.
    if (field_->text() == text) {
        return;
    }
    field_->deselect();
    // The field's change listeners (the wizard's autosave) run as for typing.
    field_->setText(text);
}

void FuelLevelSelector::showText(const QString& text)
{
    const std::optional<double> fraction = fuelLevelFraction(text);
    gauge_->setFraction(fraction);
    // Text that is not a known level hides the pill, which keeps its old text and tone until the
    // next level replaces them.
    pill_->setVisible(fraction.has_value());
    if (fraction) {
        pill_->setText(fuelLevelPillText(*fraction, text));
        pill_->setTone(fuelLevelTone(*fraction));
    }
    const QString trimmed = text.trimmed();
    for (int i = 0; i < chips_.size(); ++i) {
        // Each chip is set on every change, so the previous choice is cleared as well. Spaces
        // around the text do not prevent a match.
        chips_[i]->setSelected(trimmed == fuelLevelText(i));
    }
}

}  // namespace welmora::protocols
