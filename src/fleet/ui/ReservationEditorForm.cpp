/*
 * Draws the editor from form_, loads the clients and the stored notes, and saves. setForm()
 * replaces form_ and calls refresh(), which works out availability and conflicts anew and rewrites
 * the choices, the notices and the buttons from them. The loads and the save are coroutines on the
 * same object: after their wait they check a QPointer before touching a member, since the dialog
 * may be gone by then. save() tests the form again, fixes what it sends, and either closes the
 * dialog or shows the error.
 */
#include "fleet/ui/ReservationEditorDialog.h"

#include "fleet/core/VehicleRules.h"
#include "fleet/ui/CalendarUi.h"
#include "fleet/ui/DateTimeField.h"
#include "services/AppServices.h"
#include "store/records/Domain.h"
#include "store/records/ErrorText.h"
#include "store/records/UserErrorText.h"
#include "views/navigation/Navigator.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/DetailsFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// What the reservation editor shows for its form, the lists and the notes it
// loads, and the save; the fields are made in ReservationEditorDialog.cpp.

namespace welmora::fleet {

namespace c = views::theme::colors;

namespace {

void setLabelColor(QLabel* label, const QColor& color)
{
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
}

}  // namespace

void ReservationEditorDialog::setForm(const ReservationForm& form)
{
    form_ = form;
    refresh();
}

void ReservationEditorDialog::refresh()
{
    for (size_t i = 0; i < kKinds.size(); ++i) {
        const bool chosen = form_.kind == kKinds[i];
        const QColor color = chosen ? c::accent : c::textMuted;
        kinds_[i]->setChecked(chosen);
        kinds_[i]->setIcon(views::icons::icon(reservationKindGlyph(kKinds[i]), color, 18));
        // Border and padding add up to 7 pixels on an unchosen tile with or without the focus ring
        // (1 + 6 and 2 + 5), so its contents do not shift when the ring appears.
        kinds_[i]->setStyleSheet(
            QStringLiteral(
                "QToolButton { border: %1px solid %2; border-radius: 6px; color: %3;"
                " font-size: 12px; font-weight: %4; background: transparent; padding: 6px; }"
                "QToolButton[focusRing=\"true\"]:focus { border: 2px solid %5; padding: 5px; }")
                .arg(chosen ? QStringLiteral("1.4") : QStringLiteral("1"),
                     (chosen ? c::accent : c::border).name(), color.name(),
                     chosen ? QStringLiteral("600") : QStringLiteral("500"), c::text.name()));
    }
    // refreshVehicles() pairs this with input_.vehicles by index, so it must have one entry per
    // vehicle in the same order.
    const std::vector<VehicleAvailability> availability =
        vehicleAvailability(input_.vehicles, input_.events, form_, editedId_);
    refreshVehicles(availability);
    const FreeVehiclesLine free = freeVehiclesLine(availability);
    freeLine_->setText(free.text);
    setLabelColor(freeLine_, free.warning ? c::error : c::textMuted);

    clientBox_->setVisible(form_.kind == ReservationKind::reservation);
    refreshClients();

    startField_->setValue(form_.start);
    endField_->setVisible(form_.end.has_value());
    openEndPlaceholder_->setVisible(!form_.end.has_value());
    if (form_.end) {
        endField_->setValue(*form_.end);
    }
    openEnd_->setChecked(!form_.end.has_value());
    const KindTexts texts = reservationKindTexts(form_.kind);
    descriptionLabel_->setText(texts.descriptionLabel.toUpper());
    description_->setPlaceholderText(texts.descriptionHint);

    views::clearLayout(notices_);
    const bool valid = isPeriodValid(form_);
    // Computed even for an invalid period, because the save button below needs the result. The
    // notice of an invalid period takes the place of the conflict box, while a save error is shown
    // in addition to either.
    const ConflictList conflicts = formConflicts(form_, input_.events, editedId_);
    if (!valid) {
        notices_->addSpacing(16);
        notices_->addWidget(editorNotice(
            QStringLiteral("Koniec przed początkiem"),
            QStringLiteral("Termin zakończenia musi być późniejszy niż termin rozpoczęcia."),
            QStringLiteral("invalidPeriodNotice")));
    } else if (!conflicts.isEmpty()) {
        notices_->addSpacing(16);
        notices_->addWidget(conflictWarning(conflicts.events));
    }
    if (error_) {
        notices_->addSpacing(16);
        notices_->addWidget(editorNotice(QStringLiteral("Nie udało się zapisać"), *error_,
                                         QStringLiteral("saveErrorNotice")));
    }
    cancel_->setEnabled(!saving_);
    save_->setEnabled(canSaveReservation(form_, saving_, conflicts.isEmpty()));
    save_->setText(saving_ ? QStringLiteral("Zapisywanie…") : QStringLiteral("Zapisz"));
}

void ReservationEditorDialog::refreshVehicles(const std::vector<VehicleAvailability>& availability)
{
    const QSignalBlocker blocker(vehiclePicker_);
    vehiclePicker_->clear();
    for (size_t i = 0; i < input_.vehicles.size(); ++i) {
        const Vehicle& vehicle = input_.vehicles[i];
        const VehicleAvailability& state = availability[i];
        QString text = vehicle.registrationNumber();
        const QString name = vehicleName(vehicle);
        if (!name.isEmpty()) {
            text += QStringLiteral("  ") + name;
        }
        if (!state.free) {
            // front() needs at least one conflict whenever free is false. Only the first is named,
            // even if the vehicle has several.
            text += QStringLiteral("  · zajęte: ") + state.conflicts.front().title;
        }
        vehiclePicker_->addItem(views::icons::icon(state.free ? views::icons::Glyph::checkCircle
                                                              : views::icons::Glyph::close,
                                                   state.free ? c::success : c::error, 15),
                                text, vehicle.id());
    }
    if (form_.vehicleId && vehiclePicker_->findData(*form_.vehicleId) < 0) {
        // The edited reservation's car is no longer in the fleet's list.
        vehiclePicker_->insertItem(0, QStringLiteral("Pojazd spoza listy"), *form_.vehicleId);
    }
    // -1 leaves the picker without a choice. A vehicleId that is set is found by now, thanks to
    // the row inserted above.
    vehiclePicker_->setCurrentIndex(form_.vehicleId ? vehiclePicker_->findData(*form_.vehicleId)
                                                    : -1);
}

// Rebuilt from scratch so that it can run before the clients arrive and again after: a chosen id
// first shows as "Klient spoza listy", then under the client's name once the loaded list contains
// it.
void ReservationEditorDialog::refreshClients()
{
    const QSignalBlocker blocker(clientPicker_);
    clientPicker_->clear();
    clientPicker_->addItem(QStringLiteral("— nie wskazano —"), QString());
    for (const Client& client : clients_) {
        clientPicker_->addItem(client.fullName(), client.id());
    }
    if (form_.clientId && clientPicker_->findData(*form_.clientId) < 0) {
        // Not among the live clients (or not loaded yet): kept as it is.
        clientPicker_->addItem(QStringLiteral("Klient spoza listy"), *form_.clientId);
    }
    clientPicker_->setCurrentIndex(form_.clientId ? clientPicker_->findData(*form_.clientId) : 0);
    if (clientsError_) {
        clientHint_->setText(QStringLiteral("Nie udało się wczytać listy klientów"));
        setLabelColor(clientHint_, c::error);
    } else {
        clientHint_->setText(
            QStringLiteral("Rezerwację można zapisać, zanim wiadomo, kto przyjedzie"));
        setLabelColor(clientHint_, c::textMuted);
    }
}

// The catch keeps the failure in a local variable, because it too can run after the wait, when the
// dialog may be gone; members are written only past the self check. A failed load leaves clients_
// as it was.
QCoro::Task<void> ReservationEditorDialog::loadClients()
{
    QPointer<ReservationEditorDialog> self(this);
    std::optional<std::vector<Client>> loaded;
    std::optional<QString> failure;
    try {
        loaded = co_await services_.clients.getAll();
    } catch (...) {
        failure = store::userErrorTextLogged(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    if (loaded) {
        clients_ = std::move(*loaded);
    }
    clientsError_ = failure;
    refreshClients();
}

// The id is taken by value so that the coroutine holds its own copy across the wait. The field is
// opened again whatever the outcome. notesLoaded_ becomes true only if a stored reservation was
// found, even one without notes, and tells save() whether the field started from the stored text.
QCoro::Task<void> ReservationEditorDialog::loadStoredNotes(QString reservationId)
{
    QPointer<ReservationEditorDialog> self(this);
    std::optional<Reservation> stored;
    bool loaded = false;
    try {
        stored = co_await services_.reservations.getById(reservationId);
        loaded = true;
    } catch (...) {
        loaded = false;
    }
    if (!self) {
        co_return;
    }
    notes_->setPlaceholderText({});
    notes_->setEnabled(true);
    if (loaded && stored) {
        notes_->setPlainText(stored->notes().value_or(QString()));
        notesLoaded_ = true;
    }
}

QCoro::Task<void> ReservationEditorDialog::save()
{
    // The same test that enables the save button, made again at the moment of saving; a refused
    // call ends without a message.
    if (!canSaveReservation(form_, saving_,
                            formConflicts(form_, input_.events, editedId_).isEmpty())) {
        co_return;
    }
    QPointer<ReservationEditorDialog> self(this);
    saving_ = true;
    error_.reset();
    refresh();
    // Form, title and notes are fixed here, before the wait: the fields stay editable while
    // saving, and later edits do not reach this save.
    const ReservationForm form = form_;
    const QString title =
        reservationTitle(form.kind, description_->text(), form.clientId, clients_);
    const QString notes = notes_->toPlainText();
    std::optional<QString> failure;
    try {
        if (input_.event && input_.event->reservationId) {
            store::ReservationUpdate changes;
            changes.endAt = form.end;
            // The flag is the opposite of the value: without an end, endAt is empty and clearEnd
            // true; with one, endAt is set and clearEnd false. The client below follows the same
            // pattern.
            changes.clearEnd = !form.end;
            changes.vehicleId = form.vehicleId;
            changes.kind = form.kind;
            changes.title = title;
            changes.clientId = form.clientId;
            changes.clearClient = !form.clientId;
            // An empty field can mean notes removed by the user or notes that never loaded;
            // notesLoaded_ lets notesChange() tell the two apart.
            const NotesChange notesUpdate = notesChange(notesLoaded_, notes);
            changes.notes = notesUpdate.notes;
            changes.clearNotes = notesUpdate.clear;
            const Reservation updated = co_await services_.reservations.update(
                *input_.event->reservationId, form.start, changes);
            Q_UNUSED(updated);
        } else {
            // Dereferences vehicleId, so the check at the top must refuse a form without a
            // vehicle.
            const Reservation created = co_await services_.reservations.create(
                *form.vehicleId, form.kind, form.start, form.end, title, form.clientId, notes);
            Q_UNUSED(created);
        }
    } catch (const store::DomainValidationException& e) {
        // A validation message is shown as it is; any other exception becomes a text through
        // userErrorTextLogged().
        failure = e.message();
    } catch (...) {
        failure = store::userErrorTextLogged(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    if (!failure) {
        // saving_ stays true on this path, so the buttons keep their saving state while the dialog
        // closes.
        views::popTrue(this);
        co_return;
    }
    // Reset before refresh(), which sets both buttons by it. The failure leaves form_ alone, so
    // the user can try again.
    saving_ = false;
    error_ = failure;
    refresh();
}

}  // namespace welmora::fleet
