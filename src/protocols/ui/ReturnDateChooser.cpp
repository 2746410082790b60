/*
 * Lets the user agree on a return date by preset chip, calendar dialog or the button for no date,
 * and words the result in Polish. Each of these ways ends in report(), which stores the value
 * through setExpected(), redraws through refresh() and then emits chosen. A value set from outside
 * takes the same path without the signal, so an owner can hand back what it received without a
 * loop.
 */
#include "protocols/ui/ReturnDateChooser.h"

#include "protocols/core/ReturnDateRules.h"
#include "protocols/ui/ChoiceChip.h"
#include "store/platform/Clock.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Pickers.h"
#include "views/widgets/TextHelpers.h"
#include "views/widgets/WrapLayout.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace welmora::protocols {

namespace theme = views::theme;
namespace colors = views::theme::colors;
namespace icons = views::icons;

namespace {

// The conversion comes before the date is taken, because the day can differ between zones: in
// Poland 23:30 UTC on 11 March is already 00:30 on 12 March.
QDate localDate(const store::DateTime& value)
{
    return value.toLocal().toQDateTime().date();
}

// The picker of "Inna data": a month calendar limited to the range, "Anuluj"
// and "Ustaw". Closes with the picked date.
class ReturnDatePicker : public QWidget {
public:
    ReturnDatePicker(const ReturnDatePickerRange& range, QWidget* parent = nullptr)
        : QWidget(parent), calendar_(views::makeCalendar(this))
    {
        setObjectName(QStringLiteral("returnDatePicker"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        column->addWidget(theme::makeLabel(QStringLiteral("Umówiony termin zwrotu"),
                                           theme::TextRole::dialogTitle, this));
        calendar_->setObjectName(QStringLiteral("returnDateCalendar"));
        // The range goes in first, since QCalendarWidget keeps its selection within the limits in
        // force when it is set.
        calendar_->setDateRange(range.first, range.last);
        calendar_->setSelectedDate(range.initial);
        column->addWidget(calendar_);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* cancel = new QPushButton(QStringLiteral("Anuluj"), this);
        cancel->setObjectName(QStringLiteral("returnDateCancel"));
        theme::setVariant(cancel, "text");
        connect(cancel, &QPushButton::clicked, this, [this] { views::popNoResult(this); });
        buttons->addWidget(cancel);
        auto* set = new QPushButton(QStringLiteral("Ustaw"), this);
        set->setObjectName(QStringLiteral("returnDateSet"));
        set->setDefault(true);
        theme::setVariant(set, "filled");
        // Enter on a day (the calendar keeps that key) and a double click pick it.
        connect(calendar_, &QCalendarWidget::activated, this,
                [this](QDate date) { views::popWith(this, date); });
        // Both ways of picking pop a QDate, the type pickOtherDate() asks showDialog for.
        connect(set, &QPushButton::clicked, this,
                [this] { views::popWith(this, calendar_->selectedDate()); });
        buttons->addWidget(set);
        column->addLayout(buttons);
    }

private:
    QCalendarWidget* calendar_;
};

}  // namespace

QString longPolishDate(const store::DateTime& value)
{
    return QLocale(QLocale::Polish, QLocale::Poland)
        .toString(localDate(value), QStringLiteral("dddd, d MMMM yyyy"));
}

// The clock is kept by reference and read again on later clicks and redraws, so it has to outlive
// this widget.
ReturnDateChooser::ReturnDateChooser(const store::Clock& clock,
                                     std::optional<store::DateTime> expected, QWidget* parent)
    : QWidget(parent), clock_(clock), expected_(std::move(expected))
{
    setObjectName(QStringLiteral("returnDateChooser"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* choices = new QWidget(this);
    auto* wrap = new views::WrapLayout(choices, 8, 8);
    for (size_t i = 0; i < kReturnDatePresets.size(); ++i) {
        const ReturnDatePreset preset = kReturnDatePresets[i];
        auto* chip =
            new ChoiceChip(QString::fromUtf8(preset.label), ChoiceChip::Look::filled, choices);
        chip->setObjectName(QStringLiteral("returnPreset%1").arg(preset.days));
        // The date is worked out at the click, not when the chip is made: if the form stays open
        // past midnight, a preset counts from the new day.
        connect(chip, &QAbstractButton::clicked, this,
                [this, preset] { report(presetReturnDate(clock_.nowLocal(), preset.days)); });
        wrap->addWidget(chip);
        // refresh() finds a chip by its preset's index, so the chips are appended in the order of
        // kReturnDatePresets.
        chips_ << chip;
    }
    other_ = new QPushButton(icons::icon(icons::Glyph::calendar, colors::text, 16),
                             QStringLiteral("Inna data"), choices);
    other_->setObjectName(QStringLiteral("returnOtherDate"));
    theme::setVariant(other_, "outlined");
    connect(other_, &QPushButton::clicked, this, [this] { views::spawn(this, pickOtherDate()); });
    wrap->addWidget(other_);
    clear_ = new QPushButton(icons::icon(icons::Glyph::close, colors::textMuted, 16),
                             QStringLiteral("Bez terminu"), choices);
    clear_->setObjectName(QStringLiteral("returnNoDate"));
    theme::setVariant(clear_, "text");
    clear_->setStyleSheet(QStringLiteral("color: %1;").arg(colors::textMuted.name()));
    connect(clear_, &QPushButton::clicked, this, [this] { report(std::nullopt); });
    wrap->addWidget(clear_);
    column->addWidget(choices);

    line_ = new QHBoxLayout;
    QHBoxLayout* line = line_;
    line->setSpacing(0);
    icon_ = new QLabel(this);
    line->addWidget(icon_, 0, Qt::AlignTop);
    line->addSpacing(8);
    due_ = theme::makeLabel(QString(), theme::TextRole::bodyMedium, this);
    due_->setObjectName(QStringLiteral("returnDue"));
    due_->setWordWrap(true);
    line->addWidget(due_);
    date_ = theme::makeLabel(QString(), theme::TextRole::labelLarge, this);
    date_->setObjectName(QStringLiteral("returnDate"));
    line->addWidget(date_);
    // This stretch has to stay the last item of the line: refresh() reaches it as count() - 1,
    // here index 4 after the icon, the spacing and the two labels.
    line->addStretch(0);
    column->addLayout(line);
    // Comes last, as refresh() uses the chips, the clear button and the labels without checking
    // that they exist.
    refresh();
}

ChoiceChip* ReturnDateChooser::presetChip(int index) const
{
    // value() gives nullptr for an index outside the list.
    return chips_.value(index);
}

void ReturnDateChooser::setExpected(std::optional<store::DateTime> expected)
{
    expected_ = std::move(expected);
    refresh();
}

QString ReturnDateChooser::summaryText() const
{
    // The two join without a separator because refresh() ends due_ with " · " when a date follows
    // and empties date_ when none does.
    return due_->text() + date_->text();
}

void ReturnDateChooser::report(std::optional<store::DateTime> expected)
{
    // The new value is in place before the signal, so a slot that reads expected() or
    // summaryText() already sees it.
    setExpected(expected);
    emit chosen(expected);
}

void ReturnDateChooser::refresh()
{
    // One reading serves the chips and the sentence, so they cannot disagree around midnight.
    const store::DateTime now = clock_.nowLocal();
    for (size_t i = 0; i < kReturnDatePresets.size(); ++i) {
        const store::DateTime date = presetReturnDate(now, kReturnDatePresets[i].days);
        // Only the day is compared, so an expected return at another hour of the same day still
        // lights its chip; without a date none is lit.
        chips_[static_cast<int>(i)]->setSelected(expected_ && isSameLocalDay(*expected_, date));
    }
    clear_->setVisible(expected_.has_value());
    if (!expected_) {
        icon_->setPixmap(icons::pixmap(icons::Glyph::calendar, colors::textMuted, 18));
        due_->setText(
            QStringLiteral("Termin nieustalony — auto wydane do odwołania. Możesz go "
                           "uzupełnić później."));
        theme::setTone(due_, "muted");
        // Hiding alone would leave the old date in summaryText(), which reads the label's text.
        date_->clear();
        date_->hide();
        // The sentence takes the whole line and wraps in it.
        line_->setStretchFactor(due_, 1);
        line_->setStretch(line_->count() - 1, 0);
        return;
    }
    icon_->setPixmap(icons::pixmap(icons::Glyph::calendarCheck, colors::accent, 18, true));
    due_->setText(views::describeReturnDue(expected_, now) + QStringLiteral(" · "));
    theme::setTone(due_, "secondary");
    date_->setText(longPolishDate(*expected_));
    date_->show();
    line_->setStretchFactor(due_, 0);
    line_->setStretch(line_->count() - 1, 1);
}

QCoro::Task<void> ReturnDateChooser::pickOtherDate()
{
    // The widget may be destroyed while the dialog is open, so self is checked after the wait
    // before any member is used.
    QPointer<ReturnDateChooser> self(this);
    views::Navigator* navigator = views::Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    const ReturnDatePickerRange range = returnDatePickerRange(expected_, clock_.nowLocal());
    auto* picker = new ReturnDatePicker(range);
    const std::optional<QDate> picked = co_await navigator->showDialog<QDate>(picker);
    if (!self || !picked) {
        co_return;
    }
    report(returnDateOn(*picked));
}

}  // namespace welmora::protocols
