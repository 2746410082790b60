/*
 * Builds and paints the parts that frame the calendar's rows: the header, the scale switch, the
 * legend and the loading placeholder. The header keeps a copy of the range and of the current time
 * from setRange and works out its columns anew at each paint. The switch reports a click through
 * onChosen, while setScale moves the marked segment without reporting back, so its owner can set
 * it freely. The legend and the placeholder are plain widgets filled once with small private ones
 * that paint themselves.
 */
#include "fleet/ui/CalendarChrome.h"

#include "fleet/core/CalendarScreenRules.h"
#include "fleet/ui/CalendarUi.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/SectionTitle.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace welmora::fleet {

using views::theme::withAlpha;

namespace c = views::theme::colors;

namespace {

// Under this width a column shows the day's number alone, without the weekday: 31 columns over
// 1240 px are 40 px each and fall under it, 7 columns over the same width do not.
constexpr qreal kCompactColumn = 46;

QFont tabular(qreal px, int weight, qreal spacing = 0)
{
    // The toolkit offers no font features here; the digits of the bundled
    // fonts are of one width already.
    return views::theme::fontPx(px, weight, spacing);
}

// One entry of the legend: a swatch in the style's colours and its label. It keeps its own copy of
// the style.
class LegendChip : public QWidget {
public:
    explicit LegendChip(const FleetEventStyle& style) : style_(style)
    {
        setObjectName(QStringLiteral("legendChip"));
        setFont(views::theme::fontPx(11.5));
        // A swatch of 10 px, a gap of 8, the label and 2 px to spare; the text in paintEvent
        // starts at 18 for the same reason. The font has to be set before this line, as the width
        // is measured with it.
        setFixedSize(10 + 8 + fontMetrics().horizontalAdvance(style.label) + 2, 18);
        setAccessibleName(style.label);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withAlpha(rgb(style_.accent), 0.55), 1));
        p.setBrush(rgb(style_.background));
        // The half pixel offsets let the 1 px outline fall on whole pixels: a 9 px square from 0.5
        // covers 0 to 10 with its pen.
        p.drawRoundedRect(QRectF(0.5, height() / 2.0 - 4.5, 9, 9), 3, 3);
        p.setPen(c::textMuted);
        p.drawText(QRectF(18, 0, width() - 18, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   style_.label);
    }

private:
    FleetEventStyle style_;
};

// A row of the placeholder with one block in the label column and one in the timeline, shifted
// right by the indent. It has the height of a calendar row and draws the same column divider
// position as the label width gives.
class SkeletonRow : public QWidget {
public:
    explicit SkeletonRow(int indent) : indent_(indent) { setFixedHeight(kCalendarRowHeight); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c::card);
        const qreal mid = height() / 2.0 - 6;
        p.drawRoundedRect(QRectF(16, mid, 110, 12), 6, 6);
        const qreal left = kCalendarLabelWidth + 16 + indent_;
        // A window narrower than the block's left edge would give a negative width, so it stops at
        // zero.
        p.drawRoundedRect(QRectF(left, mid, std::max(0.0, width() - left - 16), 12), 6, 6);
        p.setPen(QPen(c::border, 1));
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
        p.drawLine(QPointF(kCalendarLabelWidth + 0.5, 0),
                   QPointF(kCalendarLabelWidth + 0.5, height()));
    }

private:
    int indent_;
};

}  // namespace

// The title is placed by fixed geometry over the label column, 16 px in from both sides, and
// everything else in the header is painted.
CalendarHeaderRow::CalendarHeaderRow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("calendarHeaderRow"));
    setFixedHeight(kCalendarHeaderHeight);
    auto* title = new views::SectionTitle(QStringLiteral("Pojazd"), nullptr, this);
    title->setGeometry(16, 0, kCalendarLabelWidth - 32, kCalendarHeaderHeight);
}

// The header has no timer: the marked hour and the dot stay where they are until this is called
// again with a later time.
void CalendarHeaderRow::setRange(const CalendarRange& range, const DateTime& now)
{
    range_ = range;
    now_ = now;
    update();
}

void CalendarHeaderRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), c::surface);
    p.setPen(QPen(c::border, 1));
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    p.drawLine(QPointF(kCalendarLabelWidth - 0.5, 0), QPointF(kCalendarLabelWidth - 0.5, height()));
    const qreal width = this->width() - kCalendarLabelWidth;
    // Leaves before the division below when there are no columns; the background and the frame
    // lines are drawn already.
    if (width <= 0 || range_.columns.empty()) {
        return;
    }
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    const qreal columnWidth = width / qreal(range_.columns.size());
    const bool compact = columnWidth < kCompactColumn;
    // In the day view the column of now is blue (one of the two 2:00 columns
    // of the autumn day, not both).
    const std::optional<size_t> current = columnIndexAt(range_, now_);
    for (size_t j = 0; j < range_.columns.size(); ++j) {
        const CalendarColumn& column = range_.columns[j];
        // One pixel shorter than the widget, so the fill for today leaves the bottom line visible.
        const QRectF box(kCalendarLabelWidth + qreal(j) * columnWidth, 0, columnWidth,
                         height() - 1);
        const QDateTime start = column.start.toLocal().toQDateTime();
        p.setPen(QPen(c::border, 0.5));
        p.drawLine(box.topLeft(), box.bottomLeft());
        if (range_.scale == CalendarScale::day) {
            p.setFont(tabular(11.5, QFont::DemiBold));
            // An empty optional equals no index, so no hour is marked when now lies outside the
            // columns.
            p.setPen(current == j ? c::accent : c::textMuted);
            p.drawText(box, Qt::AlignCenter, hourHeadText(column));
            continue;
        }
        // Filled before the texts, which would otherwise vanish under it.
        if (column.isToday) {
            p.fillRect(box, c::accentContainer);
        }
        const QColor weekdayColor =
            column.isToday ? c::accent : (column.isWeekend ? c::textMuted : c::textSecondary);
        const QColor dayColor =
            column.isToday ? c::accent : (column.isWeekend ? c::textMuted : c::text);
        const QFont dayFont =
            tabular(compact ? 11.5 : 14, column.isToday ? QFont::Bold : QFont::DemiBold);
        const QString day = QString::number(start.date().day());
        if (compact) {
            p.setFont(dayFont);
            p.setPen(dayColor);
            p.drawText(box, Qt::AlignCenter, day);
            continue;
        }
        QString weekday = polish.toString(start.date(), QStringLiteral("ddd"));
        // Polish short weekday names may come with a full stop, so "pon." is shown as "pon".
        weekday.remove(QLatin1Char('.'));
        const qreal weekdayHeight = 14;
        const qreal dayHeight = 14 * 1.2;
        // Centres the two lines as one block of 14 + 16.8 = 30.8 px.
        const qreal top = (box.height() - weekdayHeight - dayHeight) / 2;
        p.setFont(views::theme::fontPx(10.5, QFont::DemiBold, 0.3));
        p.setPen(weekdayColor);
        p.drawText(QRectF(box.left(), top, box.width(), weekdayHeight), Qt::AlignCenter, weekday);
        p.setFont(dayFont);
        p.setPen(dayColor);
        p.drawText(QRectF(box.left(), top + weekdayHeight, box.width(), dayHeight), Qt::AlignCenter,
                   day);
    }
    // Drawn after the columns so that the fill for today can't hide it. Half of its 6 px is taken
    // off to centre it: at 0.5 of a 700 px timeline its middle is 350 px right of the label
    // column. Without a fraction there is no dot.
    if (const std::optional<double> fraction = range_.nowFraction(now_)) {
        p.setPen(Qt::NoPen);
        p.setBrush(c::accent);
        p.drawEllipse(QRectF(kCalendarLabelWidth + *fraction * width - 3, height() - 6, 6, 6));
    }
}

namespace {

// The segments' horizontal padding and border, as the switch's style sheet sets them.
constexpr int kSegmentChrome = 2 * 16 + 2 * 1;

// A segment of the scale switch. The chosen one draws its label in a heavier
// weight than the style's own size hint measures, so the segment asks for the
// room of its label at the heaviest weight, in the font it is polished with.
// Its style sheet sets no minimum width: one would become the widget's own
// minimum (the padding alone) and let a squeezed toolbar cut the labels.
class ScaleSegment : public QPushButton {
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override { return widened(QPushButton::sizeHint()); }
    // The minimum is widened too, or a layout short of room could still shrink the segment below
    // its label.
    QSize minimumSizeHint() const override { return widened(QPushButton::minimumSizeHint()); }

private:
    QSize widened(QSize size) const
    {
        // The style sheet's font reaches the button only when it is polished, and a hint may be
        // asked for before that.
        ensurePolished();
        QFont heavy = font();
        heavy.setWeight(QFont::Bold);
        const int label = QFontMetrics(heavy).horizontalAdvance(text());
        // A label of 50 px asks for at least 50 + 34 + 4 = 88 px. As the measure is always the
        // bold one, the width stays the same when the choice changes.
        size.setWidth(std::max(size.width(), label + kSegmentChrome + 4));
        return size;
    }
};

}  // namespace

ScaleSwitch::ScaleSwitch(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("scaleSwitch"));
    // A subclass of QWidget doesn't paint a style sheet's background or border without this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    // Each state has a border of 1 px, transparent when it isn't to be seen, so checking or
    // focusing a segment doesn't shift its label. The focus rule stands last to win over the
    // checked one.
    setStyleSheet(
        QStringLiteral(
            "#scaleSwitch { background-color: %1; border: 1px solid %2; border-radius: 8px; }"
            "#scaleSwitch QPushButton { background: transparent; border: 1px solid transparent;"
            " color: %3; padding: 4px 16px; border-radius: 6px; font-weight: 500;"
            " min-height: 0; }"
            "#scaleSwitch QPushButton:checked { background-color: %4; color: %5; font-weight: 600;"
            " border: 1px solid %2; }"
            "#scaleSwitch QPushButton[focusRing=\"true\"]:focus { border: 1px solid %6; }")
            .arg(c::background.name(), c::border.name(), c::textMuted.name(), c::card.name(),
                 c::text.name(), c::accent.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    // A button group is exclusive by default, so checking one segment unchecks the others.
    auto* group = new QButtonGroup(this);
    const std::array<std::pair<const char*, const char*>, 3> names{
        {{"Dzień", "scaleDay"}, {"Tydzień", "scaleWeek"}, {"Miesiąc", "scaleMonth"}}};
    for (size_t i = 0; i < names.size(); ++i) {
        auto* button = new ScaleSegment(QString::fromUtf8(names[i].first), this);
        button->setObjectName(QString::fromLatin1(names[i].second));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        // Reached by Tab; a click leaves the focus in the grid.
        button->setFocusPolicy(Qt::TabFocus);
        // The index serves as the button's id and is cast back to a CalendarScale on a click, and
        // setScale uses the scale as an index. The order of the names above has to match the
        // values of the enum.
        group->addButton(button, int(i));
        row->addWidget(button);
        segments_.push_back(button);
    }
    // Sent for clicks and not for setChecked, so setScale can't set off onChosen. A click on the
    // segment already chosen is reported as well.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        if (onChosen) {
            onChosen(static_cast<CalendarScale>(id));
        }
    });
}

void ScaleSwitch::setScale(CalendarScale scale)
{
    segments_[size_t(scale)]->setChecked(true);
}

QWidget* calendarLegend(QWidget* parent)
{
    auto* strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("calendarLegend"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(QStringLiteral("#calendarLegend { background-color: %1;"
                                        " border-top: 1px solid %2; }")
                             .arg(c::surface.name(), c::border.name()));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(24, 10, 24, 10);
    row->setSpacing(20);
    for (FleetEventStyleKey key :
         {FleetEventStyleKey::issue, FleetEventStyleKey::reservation, FleetEventStyleKey::service,
          FleetEventStyleKey::blocked, FleetEventStyleKey::overdue}) {
        // The chips are made without a parent; the layout gives them to the strip.
        row->addWidget(new LegendChip(fleetEventStyle(key)));
    }
    row->addStretch(1);
    return strip;
}

QWidget* calendarSkeleton(QWidget* parent)
{
    auto* skeleton = new QWidget(parent);
    skeleton->setObjectName(QStringLiteral("calendarSkeleton"));
    auto* column = new QVBoxLayout(skeleton);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < 6; ++i) {
        // The indents run 0, 40, 80 and start over, so the six blocks look staggered.
        column->addWidget(new SkeletonRow((i % 3) * 40));
    }
    column->addStretch(1);
    return skeleton;
}

}  // namespace welmora::fleet
