/*
 * Lets the user edit three optional expiry dates of a vehicle and writes them together. The dates
 * are copied into dates_ first; picking and clearing change that copy through setDate(), and
 * save() is what sends it to the vehicle repository. show() runs the dialog and returns the edited
 * dates after a successful save, or none when it was dismissed. Rows are addressed by index 0 to 2
 * in the order OC, AC, inspection throughout. The coroutines hold a QPointer to the dialog, since
 * it may be destroyed while they wait.
 */
#include "fleet/ui/ComplianceDatesDialog.h"

#include "fleet/core/CalendarRules.h"
#include "fleet/core/FleetDates.h"
#include "fleet/ui/FleetButtons.h"
#include "services/AppServices.h"
#include "store/records/Domain.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/navigation/Snackbar.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Accessibility.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/Pickers.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::theme::TextRole;

namespace {

// Both tables are indexed by row and must follow the order in datesOf() and in the arguments of
// updateComplianceDates().
const char* const kLabels[3] = {"OC", "AC", "Przegląd techniczny"};
const char* const kRowNames[3] = {"ocRow", "acRow", "inspectionRow"};

std::optional<QDate> dateOf(const std::optional<store::DateTime>& moment)
{
    if (!moment) {
        return std::nullopt;
    }
    return localDate(*moment);
}

// The way back from dateOf(): an unset date stays unset, so a cleared row reaches the repository
// as no value.
std::optional<store::DateTime> momentOf(const std::optional<QDate>& date)
{
    if (!date) {
        return std::nullopt;
    }
    return localDateTime(*date);
}

// The picker of one date: a month calendar between two bounds, "Ustaw" and "Anuluj".
class DatePicker : public QWidget {
public:
    DatePicker(const QString& heading, QDate initial, QDate first, QDate last)
    {
        setObjectName(QStringLiteral("datePicker"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(views::theme::makeLabel(heading, TextRole::titleLarge, this));
        calendar_ = views::makeCalendar(this);
        calendar_->setObjectName(QStringLiteral("calendar"));
        calendar_->setAccessibleName(heading);
        calendar_->setMinimumDate(first);
        calendar_->setMaximumDate(last);
        // A stored date outside the bounds is moved to the nearest one: with bounds 2020-01-01 and
        // 2030-01-01, 2031-03-10 opens on 2030-01-01. std::clamp needs first to be no later than
        // last.
        calendar_->setSelectedDate(std::clamp(initial, first, last));
        column->addWidget(calendar_);
        auto* actions = new QHBoxLayout;
        actions->addStretch(1);
        actions->addWidget(textButton(
            QStringLiteral("Anuluj"), QStringLiteral("pickerCancel"),
            [this] { views::popNoResult(this); }, this));
        // The selected day is read at the click, so the result follows the last selection in the
        // calendar.
        QPushButton* set = filledButton(
            QStringLiteral("Ustaw"), QStringLiteral("pickerSet"),
            [this] { views::popWith(this, calendar_->selectedDate()); }, this);
        set->setDefault(true);
        actions->addWidget(set);
        column->addLayout(actions);
        // Enter on a day (the calendar keeps the key) or a double click sets it.
        connect(calendar_, &QCalendarWidget::activated, this,
                [this](QDate day) { views::popWith(this, day); });
    }

private:
    QCalendarWidget* calendar_;
};

}  // namespace

ComplianceDatesDialog::ComplianceDatesDialog(services::AppServices& services,
                                             store::Vehicle vehicle, QWidget* parent)
    : QWidget(parent), services_(services), vehicle_(std::move(vehicle))
{
    setObjectName(QStringLiteral("complianceDatesDialog"));
    // Filled before the rows are built, because refreshRow() reads it for each of them.
    dates_ = datesOf(vehicle_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(
        views::theme::makeLabel(QStringLiteral("Terminy ważności"), TextRole::dialogTitle, this));
    for (int row = 0; row < 3; ++row) {
        auto* line = new QWidget(this);
        line->setObjectName(QString::fromLatin1(kRowNames[row]));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* label =
            views::theme::makeLabel(QString::fromUtf8(kLabels[row]), TextRole::bodySmall, line);
        views::theme::setTone(label, "muted");
        texts->addWidget(label);
        values_[row] = views::theme::makeLabel({}, TextRole::titleMedium, line);
        values_[row]->setObjectName(QStringLiteral("dateValue"));
        texts->addWidget(values_[row]);
        layout->addLayout(texts, 1);
        clears_[row] = new QToolButton(line);
        clears_[row]->setObjectName(QStringLiteral("clearDate"));
        views::setIconTip(clears_[row], QStringLiteral("Wyczyść"));
        clears_[row]->setIcon(views::icons::icon(views::icons::Glyph::close, c::textSecondary, 18));
        views::theme::setVariant(clears_[row], "icon");
        // An empty date clears the row in dates_ alone; the stored vehicle stays as it is until
        // the save.
        connect(clears_[row], &QToolButton::clicked, this, [this, row] { setDate(row, {}); });
        layout->addWidget(clears_[row]);
        layout->addWidget(textButton(
            QStringLiteral("Wybierz"), QStringLiteral("pickDate"),
            [this, row] { views::spawn(this, pick(row)); }, line));
        column->addWidget(line);
        // Called once both the value label and the clear button of this row exist, as it touches
        // both.
        refreshRow(row);
    }
    column->addSpacing(8);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    cancel_ = textButton(
        QStringLiteral("Anuluj"), QStringLiteral("cancelButton"),
        [this] { views::popNoResult(this); }, this);
    save_ = filledButton(
        QStringLiteral("Zapisz"), QStringLiteral("saveButton"),
        [this] { views::spawn(this, save()); }, this);
    // Keeps the button wide enough when setBusy() removes its text to make room for the ring.
    save_->setMinimumWidth(96);
    save_->setDefault(true);
    actions->addWidget(cancel_);
    actions->addWidget(save_);
    column->addLayout(actions);
}

void ComplianceDatesDialog::setDate(int row, std::optional<QDate> date)
{
    dates_[row] = date;
    refreshRow(row);
}

void ComplianceDatesDialog::refreshRow(int row)
{
    // The clear button is shown just for a row that has a date, so its presence tells the same as
    // the text.
    values_[row]->setText(dates_[row] ? formatShortDate(localDateTime(*dates_[row]))
                                      : QStringLiteral("Nie ustawiono"));
    clears_[row]->setVisible(dates_[row].has_value());
}

// Calls must alternate between true and false: each true adds a ring to the save button, and a
// false removes one. save() keeps to this by returning early while busy_ is set.
void ComplianceDatesDialog::setBusy(bool busy)
{
    busy_ = busy;
    cancel_->setEnabled(!busy);
    save_->setEnabled(!busy);
    save_->setText(busy ? QString() : QStringLiteral("Zapisz"));
    if (busy) {
        auto* ring = new views::BusyIndicator(16, 2, c::onAccent, save_);
        ring->setObjectName(QStringLiteral("saveBusy"));
        // Centres the 16 pixel ring by hand, as it is in no layout: a button 96 wide puts it at x
        // = 40.
        ring->move((save_->width() - 16) / 2, (save_->height() - 16) / 2);
        ring->show();
    } else if (auto* ring = save_->findChild<views::BusyIndicator*>()) {
        // Deletion waits for the event loop, so the ring is not destroyed in the middle of
        // handling an event.
        ring->deleteLater();
    }
}

QCoro::Task<void> ComplianceDatesDialog::pick(int row)
{
    QPointer<ComplianceDatesDialog> self(this);
    views::Navigator* navigator = views::Navigator::of(this);
    // The row buttons stay enabled during a save, so the check that no picker opens then is made
    // here.
    if (!navigator || busy_) {
        co_return;
    }
    const int year = services_.clock.nowLocal().toQDateTime().date().year();
    const QDate today = services_.clock.nowLocal().toQDateTime().date();
    // An unset row opens on today. In 2025 the bounds are 2020-01-01 and 2030-01-01, so the last
    // year offers its first day alone.
    auto* picker = new DatePicker(QString::fromUtf8(kLabels[row]), dates_[row].value_or(today),
                                  QDate(year - 5, 1, 1), QDate(year + 5, 1, 1));
    const std::optional<QDate> chosen = co_await navigator->showDialog<QDate>(picker);
    // `self` is tested first, because the dialog may have gone while the picker was open; a
    // cancelled picker leaves the row unchanged.
    if (!self || !chosen) {
        co_return;
    }
    setDate(row, chosen);
}

QCoro::Task<void> ComplianceDatesDialog::save()
{
    QPointer<ComplianceDatesDialog> self(this);
    if (busy_) {
        co_return;
    }
    // Set before the first wait, so a second click finds busy_ true and returns.
    setBusy(true);
    QString failure;
    try {
        // All three dates are sent, including those the user did not touch.
        co_await services_.vehicles.updateComplianceDates(vehicle_.id(), momentOf(dates_[0]),
                                                          momentOf(dates_[1]), momentOf(dates_[2]));
    } catch (const store::DomainValidationException& e) {
        // A validation message is shown as it stands; other exceptions get a lead-in. Both are
        // kept as text so that success and failure pass the same `self` check below before a
        // member is used.
        failure = e.message();
    } catch (...) {
        failure =
            QStringLiteral("Nie udało się zapisać terminów: ") + views::currentExceptionText();
    }
    if (!self) {
        co_return;
    }
    if (failure.isEmpty()) {
        // Success closes the dialog without lifting the busy state; a failure lifts it, so that
        // the user can correct the dates and try again.
        views::popWith(this, true);
        co_return;
    }
    setBusy(false);
    views::Snackbar::show(this, failure);
}

ComplianceDates ComplianceDatesDialog::datesOf(const store::Vehicle& vehicle)
{
    return {dateOf(vehicle.ocExpiresAt()), dateOf(vehicle.acExpiresAt()),
            dateOf(vehicle.inspectionExpiresAt())};
}

QCoro::Task<std::optional<ComplianceDates>> ComplianceDatesDialog::show(
    QWidget* from, services::AppServices& services, store::Vehicle vehicle)
{
    views::Navigator* navigator = views::Navigator::of(from);
    if (!navigator) {
        co_return std::nullopt;
    }
    // The dates are read from the dialog after its route has ended, so a QPointer is needed to
    // tell whether it still exists.
    QPointer<ComplianceDatesDialog> dialog =
        new ComplianceDatesDialog(services, std::move(vehicle));
    views::OverlayOptions options;
    options.width = 380;
    const std::optional<bool> saved = co_await navigator->showDialog<bool>(dialog, options);
    // No value means that the dialog was dismissed; the caller then gets none, as when the dialog
    // is already destroyed.
    if (!saved || !dialog) {
        co_return std::nullopt;
    }
    co_return dialog->dates();
}

}  // namespace welmora::fleet
