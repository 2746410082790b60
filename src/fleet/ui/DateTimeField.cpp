/*
 * Shows one moment as a date button and a time button and lets the user change either part in a
 * picker. A click spawns a coroutine that puts a picker widget into the navigator's dialog and
 * waits until the picker pops itself with a QDate or QTime, or with no result. The picked part is
 * merged into the stored value and handed to onChanged. The field does not take the new value by
 * itself: the stored value and the button texts change in setValue(), so the owner has to pass
 * back the value it accepts.
 */
#include "fleet/ui/DateTimeField.h"

#include "fleet/core/ReservationFormRules.h"
#include "fleet/ui/FleetButtons.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Pickers.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::theme::TextRole;

namespace {

// Installs the column on the picker and puts the heading in it. The caller then adds its editor
// and calls addPickerActions() last, since the order of adding is the order from top to bottom.
QVBoxLayout* pickerColumn(QWidget* picker, const QString& heading)
{
    auto* column = new QVBoxLayout(picker);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(views::theme::makeLabel(heading, TextRole::titleLarge, picker));
    return column;
}

// onSet runs at the press of "Ustaw", so it reads the editor's value at that moment. It has to pop
// the picker itself; nothing here closes it afterwards.
void addPickerActions(QVBoxLayout* column, QWidget* picker, std::function<void()> onSet)
{
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(textButton(
        QStringLiteral("Anuluj"), QStringLiteral("pickerCancel"),
        [picker] { views::popNoResult(picker); }, picker));
    QPushButton* set = filledButton(QStringLiteral("Ustaw"), QStringLiteral("pickerSet"),
                                    std::move(onSet), picker);
    set->setDefault(true);
    actions->addWidget(set);
    column->addLayout(actions);
}

// "Wybierz datę": a month calendar between the bounds of the value.
class DatePicker : public QWidget {
public:
    DatePicker(QDate initial, const DateBounds& bounds)
    {
        setObjectName(QStringLiteral("datePicker"));
        QVBoxLayout* column = pickerColumn(this, QStringLiteral("Wybierz datę"));
        calendar_ = views::makeCalendar(this);
        calendar_->setObjectName(QStringLiteral("calendar"));
        calendar_->setMinimumDate(bounds.first);
        calendar_->setMaximumDate(bounds.last);
        // A start date outside the bounds opens on the nearest one: with bounds of 1 to 31 March,
        // 15 February selects 1 March. std::clamp needs bounds.first to be no later than
        // bounds.last.
        calendar_->setSelectedDate(std::clamp(initial, bounds.first, bounds.last));
        column->addWidget(calendar_);
        // The popped type has to stay QDate, the type pickDate() waits for.
        addPickerActions(column, this, [this] { views::popWith(this, calendar_->selectedDate()); });
        // Enter on a day (the calendar keeps the key) or a double click sets it.
        connect(calendar_, &QCalendarWidget::activated, this,
                [this](QDate day) { views::popWith(this, day); });
    }

private:
    QCalendarWidget* calendar_;
};

// "Wybierz godzinę": hours and minutes.
class TimePicker : public QWidget {
public:
    explicit TimePicker(QTime initial)
    {
        setObjectName(QStringLiteral("timePicker"));
        QVBoxLayout* column = pickerColumn(this, QStringLiteral("Wybierz godzinę"));
        edit_ = views::makeTimeEdit(initial, this);
        edit_->setObjectName(QStringLiteral("timeEdit"));
        edit_->setFont(views::theme::fontPx(26, QFont::Bold));
        edit_->setMinimumWidth(160);
        column->addWidget(edit_, 0, Qt::AlignHCenter);
        addPickerActions(column, this, [this] { views::popWith(this, edit_->time()); });
    }

private:
    QTimeEdit* edit_;
};

QPushButton* fieldButton(const QString& objectName, views::icons::Glyph glyph)
{
    auto* button = new QPushButton;
    button->setObjectName(objectName);
    views::theme::setVariant(button, "outlined");
    button->setIcon(views::icons::icon(glyph, c::textSecondary, 16));
    button->setFont(views::theme::fontPx(13));
    button->setCursor(Qt::PointingHandCursor);
    // No minimum and an ignored size hint leave the width to the row's stretch factors, so a
    // longer date text does not widen its button.
    button->setMinimumWidth(0);
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 10px; }"));
    return button;
}

}  // namespace

DateTimeField::DateTimeField(const QString& label, const QString& objectName, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(views::theme::makeLabel(label.toUpper(), TextRole::labelSmall, this));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    date_ = fieldButton(QStringLiteral("dateButton"), views::icons::Glyph::calendar);
    time_ = fieldButton(QStringLiteral("timeButton"), views::icons::Glyph::clock);
    row->addWidget(date_, 3);
    row->addWidget(time_, 2);
    // The two buttons were made without a parent; adding their row to the installed column makes
    // them children of this field.
    column->addLayout(row);
    connect(date_, &QPushButton::clicked, this, [this] { views::spawn(this, pickDate()); });
    connect(time_, &QPushButton::clicked, this, [this] { views::spawn(this, pickTime()); });
}

// Does not call onChanged, so an owner may call it from its onChanged handler without starting a
// loop.
void DateTimeField::setValue(const store::DateTime& value)
{
    value_ = value;
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    // The texts show local time in Polish whatever the system language is. The day has no leading
    // zero and the hour does, as in 5 and 07:05.
    const QDateTime local = value.toLocal().toQDateTime();
    date_->setText(polish.toString(local, QStringLiteral("d MMM yyyy")));
    time_->setText(polish.toString(local, QStringLiteral("HH:mm")));
}

QCoro::Task<void> DateTimeField::pickDate()
{
    // The field may be destroyed while the picker is open. The guard lives in the coroutine's
    // frame, so it can be tested after the wait before any member is touched.
    QPointer<DateTimeField> self(this);
    views::Navigator* navigator = views::Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    auto* picker = new DatePicker(localDate(value_), datePickerBounds(value_));
    const std::optional<QDate> day = co_await navigator->showDialog<QDate>(picker);
    if (!self || !day) {
        co_return;
    }
    // value_ is read again after the wait, so if setValue() ran in the meantime the day is merged
    // into the newer value.
    const store::DateTime picked = withPickedDate(value_, *day);
    if (onChanged) {
        onChanged(picked);
    }
}

// Works like pickDate(), but the picker gets no bounds; a limit on the time has to be applied by
// whoever receives onChanged.
QCoro::Task<void> DateTimeField::pickTime()
{
    QPointer<DateTimeField> self(this);
    views::Navigator* navigator = views::Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    auto* picker = new TimePicker(value_.toLocal().toQDateTime().time());
    const std::optional<QTime> time = co_await navigator->showDialog<QTime>(picker);
    if (!self || !time) {
        co_return;
    }
    const store::DateTime picked = withPickedTime(value_, time->hour(), time->minute());
    if (onChanged) {
        onChanged(picked);
    }
}

}  // namespace welmora::fleet
