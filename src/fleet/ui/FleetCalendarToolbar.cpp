/*
 * Builds the calendar's toolbar once and then updates it in place. toolbar() runs in the
 * constructor and stores the widgets that refreshToolbar() uses at the start of each rebuild, so
 * it has to run first. Clicks go the other way: the handlers call the screen's methods, which
 * change the state and rebuild, and the new state comes back to the buttons through
 * refreshToolbar().
 */
#include "fleet/ui/FleetCalendarScreen.h"

#include "fleet/ui/CalendarChrome.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Accessibility.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

// The calendar's toolbar: today, the steps back and on, the range's title,
// the scale and the filters' button.

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

namespace {

// The month leaves the switch by break, so the last return also serves a value outside the enum.
// With no default label, a compiler's switch warning can point out a scale added later.
QString stepTooltip(CalendarScale scale, bool back)
{
    switch (scale) {
    case CalendarScale::day:
        return back ? QStringLiteral("Poprzedni dzień") : QStringLiteral("Następny dzień");
    case CalendarScale::week:
        return back ? QStringLiteral("Poprzedni tydzień") : QStringLiteral("Następny tydzień");
    case CalendarScale::month:
        break;
    }
    return back ? QStringLiteral("Poprzedni miesiąc") : QStringLiteral("Następny miesiąc");
}

QToolButton* stepButton(Glyph glyph, const QString& objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(views::icons::icon(glyph, c::textSecondary, 18));
    views::theme::setVariant(button, "icon");
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

QWidget* FleetCalendarScreen::toolbar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("calendarToolbar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background and the bottom border on the bar itself; a rule without
    // it would also apply to the buttons inside.
    bar->setStyleSheet(QStringLiteral("#calendarToolbar { background-color: %1;"
                                      " border-bottom: 1px solid %2; }")
                           .arg(c::surface.name(), c::border.name()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 10, 24, 10);
    row->setSpacing(8);
    today_ = new QPushButton(QStringLiteral("Dzisiaj"), bar);
    today_->setObjectName(QStringLiteral("todayButton"));
    views::theme::setVariant(today_, "outlined");
    // Reached by Tab; a click leaves the focus in the grid.
    today_->setFocusPolicy(Qt::TabFocus);
    connect(today_, &QPushButton::clicked, this, [this] { goToday(); });
    row->addWidget(today_);
    // A QToolButton takes the focus only by Tab by default, so the step buttons need no policy of
    // their own, unlike the push buttons in this row.
    previous_ = stepButton(Glyph::chevronLeft, QStringLiteral("previousButton"), bar);
    connect(previous_, &QToolButton::clicked, this, [this] { shiftBy(-1); });
    row->addWidget(previous_);
    next_ = stepButton(Glyph::chevronRight, QStringLiteral("nextButton"), bar);
    connect(next_, &QToolButton::clicked, this, [this] { shiftBy(1); });
    row->addWidget(next_);
    row->addSpacing(8);
    title_ = views::theme::makeLabel({}, TextRole::titleMedium, bar);
    title_->setObjectName(QStringLiteral("rangeTitle"));
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(c::text.name()));
    row->addWidget(title_);
    row->addStretch(1);
    scaleSwitch_ = new ScaleSwitch(bar);
    scaleSwitch_->onChosen = [this](CalendarScale scale) {
        setScale(scale);
    };
    row->addWidget(scaleSwitch_);
    row->addSpacing(8);
    filterButton_ = new QPushButton(bar);
    filterButton_->setObjectName(QStringLiteral("filterButton"));
    views::theme::setVariant(filterButton_, "outlined");
    filterButton_->setFocusPolicy(Qt::TabFocus);
    connect(filterButton_, &QPushButton::clicked, this, [this] { openFilters(); });
    // The button keeps the width of its longest text, so that nothing in the
    // toolbar moves when a search or a filter adds its count.
    filterButton_->setIcon(views::icons::icon(Glyph::filter, c::textSecondary, 16));
    filterButton_->setText(QStringLiteral("Filtry (3)"));
    // Polishing applies the style's font and padding, without which the size hint could come out
    // too small. The icon and the sample text have to be set before the measuring for the same
    // reason. Being a minimum, the width still lets a longer text grow, and refreshToolbar()
    // replaces the sample.
    filterButton_->ensurePolished();
    filterButton_->setMinimumWidth(filterButton_->sizeHint().width());
    row->addWidget(filterButton_);
    return bar;
}

void FleetCalendarScreen::refreshToolbar(const CalendarRange& current)
{
    // The button is of use only when the present lies outside the range: disabled in the current
    // week, enabled once the user steps to the next.
    today_->setEnabled(!current.containsNow(now_));
    views::setIconTip(previous_, stepTooltip(scale_, true));
    views::setIconTip(next_, stepTooltip(scale_, false));
    title_->setText(current.title());
    scaleSwitch_->setScale(scale_);
    const int active = filter_.activeCount();
    // The count is left out at zero; two active filters give "Filtry (2)".
    filterButton_->setText(active == 0 ? QStringLiteral("Filtry")
                                       : QStringLiteral("Filtry (") + QString::number(active) +
                                             QStringLiteral(")"));
    filterButton_->setIcon(
        views::icons::icon(Glyph::filter, active > 0 ? c::accent : c::textSecondary, 16));
    // A single arg() fills both places of %1 with the accent colour. The empty string takes the
    // highlight away again and leaves the look to the variant.
    filterButton_->setStyleSheet(
        active > 0 ? QStringLiteral("QPushButton { color: %1; border: 1px solid %1; }")
                         .arg(c::accent.name())
                   : QString());
}

}  // namespace welmora::fleet
