#pragma once

#include "fleet/core/FleetSnapshot.h"
#include "fleet/core/ReservationFormRules.h"
#include "store/records/Records.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace welmora::services {
class AppServices;
}

namespace welmora::fleet {

class DateTimeField;

// What the editor is opened with: the snapshot's vehicles and events, the
// calendar's now, and a vehicle and a start for a new reservation or the
// event of the reservation to edit.
struct ReservationEditorInput {
    std::vector<Vehicle> vehicles;
    std::vector<FleetEvent> events;
    DateTime now;
    std::optional<Vehicle> vehicle;
    std::optional<DateTime> start;
    std::optional<FleetEvent> event;
};

// "Nowa rezerwacja" / "Edycja rezerwacji": kind, vehicle (with what is free
// in the period), client, start, end or none, description and notes. It
// refuses a period that overlaps anything of the chosen vehicle and saves
// through the reservation repository. Editing loads the stored reservation
// first, so its notes are shown and kept.
//
// Once shown, the editor keeps its height: the height of its tallest kind
// with room for a conflict's box, so that neither a change of kind nor a
// conflict that appears moves the dialog or its buttons. Shorter contents
// leave that room blank; longer ones scroll.
class ReservationEditorDialog : public QWidget {
    Q_OBJECT

public:
    using Input = ReservationEditorInput;

    ReservationEditorDialog(services::AppServices& services, Input input,
                            QWidget* parent = nullptr);

    // Shows the editor on the navigator of `from`: true when a reservation was
    // saved, false after "Anuluj", none when dismissed.
    static QCoro::Task<std::optional<bool>> open(QWidget* from, services::AppServices& services,
                                                 Input input);

    const ReservationForm& form() const { return form_; }
    bool isSaving() const { return saving_; }
    bool storedNotesLoaded() const { return notesLoaded_; }

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    static constexpr std::array<ReservationKind, 3> kKinds{
        ReservationKind::reservation, ReservationKind::service, ReservationKind::blocked};

    // The height the editor keeps from when it is first shown.
    int heightToHold() const;
    QCoro::Task<void> loadClients();
    QCoro::Task<void> loadStoredNotes(QString reservationId);
    QCoro::Task<void> save();
    void setForm(const ReservationForm& form);
    void refresh();
    void refreshVehicles(const std::vector<VehicleAvailability>& availability);
    void refreshClients();
    QWidget* kindSelector();
    // The steps of the constructor, top to bottom.
    void buildVehicleRows(QVBoxLayout* layout);
    void buildClientBox(QVBoxLayout* layout);
    void buildPeriodRows(QVBoxLayout* layout);
    void buildTextFields(QVBoxLayout* layout);
    void buildButtons(QVBoxLayout* outer);
    void connectFields();

    services::AppServices& services_;
    Input input_;
    std::optional<QString> editedId_;
    ReservationForm form_;
    std::vector<Client> clients_;
    std::optional<QString> clientsError_;
    std::optional<QString> error_;
    bool saving_ = false;
    bool notesLoaded_ = false;

    std::array<QToolButton*, 3> kinds_{};
    QComboBox* vehiclePicker_ = nullptr;
    QLabel* freeLine_ = nullptr;
    QWidget* clientBox_ = nullptr;
    QComboBox* clientPicker_ = nullptr;
    QLabel* clientHint_ = nullptr;
    DateTimeField* startField_ = nullptr;
    DateTimeField* endField_ = nullptr;
    QWidget* openEndPlaceholder_ = nullptr;
    QCheckBox* openEnd_ = nullptr;
    QLabel* descriptionLabel_ = nullptr;
    QLineEdit* description_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QVBoxLayout* notices_ = nullptr;
    QWidget* column_ = nullptr;
    int heldHeight_ = 0;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace welmora::fleet
