#pragma once

#include "protocols/core/ProtocolClosing.h"
#include "store/files/DataDir.h"
#include "store/records/DateTime.h"
#include "store/records/Enums.h"
#include "store/records/Records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace welmora::store {
class Clock;
class DamageMarkerRepository;
class PhotoRepository;
class ProtocolRepository;
}  // namespace welmora::store

namespace welmora::protocols {

// What the wizard screen is opened for: a new handover (maybe with a vehicle
// chosen beforehand), a new return of a closed handover, or a stored draft.
struct WizardInput {
    store::ProtocolKind kind = store::ProtocolKind::issue;
    std::optional<QString> issueProtocolId;
    std::optional<QString> draftId;
    std::optional<store::Vehicle> presetVehicle;
};

// The stores the wizard reads and writes; all of them outlive it.
struct WizardStore {
    store::ProtocolRepository& protocols;
    store::PhotoRepository& photos;
    store::DamageMarkerRepository& markers;
    const store::Clock& clock;
    store::DataDir dataDir;
};

// The answer to "Przerwać wypełnianie protokołu?".
enum class LeaveChoice { cancel, discard, keep };

// The state of the protocol wizard, free of widgets: the protocol's values
// while they are being filled in, the step, the draft and its saving, and the
// rules of "Dalej", "Wstecz" and leaving. The screen shows it and calls its
// operations; the steps report their choices to it.
//
// Every change but the four texts is announced by changed(); the texts by
// textsChanged(). closeRequested() asks the screen to close itself; closed()
// hands over a protocol that the last step has finalized.
class ProtocolWizardState : public QObject {
    Q_OBJECT

public:
    static constexpr int kAutosaveDelayMs = 900;

    // Asks the user what to do with the draft numbered `documentNumber`;
    // none when the question was dismissed.
    using LeaveQuestion =
        std::function<QCoro::Task<std::optional<LeaveChoice>>(QString documentNumber)>;

    ProtocolWizardState(WizardInput input, WizardStore store, QObject* parent = nullptr);
    ~ProtocolWizardState() override;

    const WizardInput& input() const { return input_; }
    store::ProtocolKind kind() const { return input_.kind; }
    bool isReturn() const { return input_.kind == store::ProtocolKind::return_; }

    int step() const { return step_; }
    const std::optional<store::Client>& client() const { return client_; }
    const std::optional<store::Vehicle>& vehicle() const { return vehicle_; }
    const std::optional<store::Protocol>& draft() const { return draft_; }
    const std::optional<store::Protocol>& issue() const { return issue_; }
    const std::vector<store::Photo>& issuePhotos() const { return issuePhotos_; }
    const std::vector<store::DamageMarker>& issueMarkers() const { return issueMarkers_; }
    const std::optional<store::DateTime>& expectedReturn() const { return expectedReturn_; }
    const QString& mileageText() const { return mileage_; }
    const QString& fuelText() const { return fuel_; }
    const QString& equipmentText() const { return equipment_; }
    const QString& damageNotesText() const { return damageNotes_; }

    // A load or a "Dalej" is running.
    bool isBusy() const { return busy_; }
    // An autosave is running.
    bool isSaving() const { return saving_; }
    // The shown step runs work of its own (a photo import, the closing).
    bool isStepBusy() const { return stepBusy_; }
    // The leave question is open or its answer is being carried out.
    bool isLeaving() const { return leaving_; }
    const std::optional<QString>& error() const { return error_; }
    // Local time of the last successful autosave.
    const std::optional<store::DateTime>& lastSaved() const { return lastSaved_; }
    // The wizard is done: left, or its protocol closed.
    bool hasFinished() const { return finished_; }
    // The user discarded the draft when leaving, and it is deleted.
    bool draftDiscarded() const { return draftDiscarded_; }
    // Loading the draft or the handover failed: the wizard can only be left.
    bool loadFailed() const { return loadFailed_; }
    // Once the draft exists its client and vehicle are fixed.
    bool partiesLocked() const { return draft_.has_value(); }
    // Edits (texts or expected return) that no save has stored yet.
    bool hasUnsavedChanges() const { return revision_ != savedRevision_; }

    // Whether "Dalej" may run now, and whether "Wstecz"/"Anuluj" may.
    bool canGoNext() const;
    bool canGoBack() const;
    // Step 0 waits for a client and a vehicle.
    bool missingParties() const { return !client_ || !vehicle_; }
    // The content area shows only a progress indicator: a return that loads
    // or creates its draft.
    bool showsOnlyProgress() const;

    // What a closing attempt of this wizard left for the next one.
    const std::shared_ptr<ClosingMemory>& closingMemory() const { return closingMemory_; }

    // The pending autosave; inactive when none is pending.
    QTimer* autosaveTimer() const { return autosaveTimer_; }

    // Reports of the steps.
    void chooseClient(std::optional<store::Client> client);
    void chooseVehicle(std::optional<store::Vehicle> vehicle);
    void setExpectedReturn(std::optional<store::DateTime> expectedReturn);
    void setMileageText(const QString& text);
    void setFuelText(const QString& text);
    void setEquipmentText(const QString& text);
    void setDamageNotesText(const QString& text);
    void setStepBusy(bool busy);
    void clearError();

    void setLeaveQuestion(LeaveQuestion question) { leaveQuestion_ = std::move(question); }

    // The one-time load when the screen is first shown.
    QCoro::Task<void> start();
    // "Dalej".
    QCoro::Task<void> next();
    // "Wstecz", or "Anuluj" where going back means leaving.
    QCoro::Task<void> back();
    // The close control, "Anuluj" and any request to close the screen.
    QCoro::Task<void> leave();
    // The last step has finalized the protocol.
    void onClosed(const store::Protocol& finalized);

    // The message that stops "Dalej" on step 1, or none.
    std::optional<QString> validateMileage() const;

signals:
    void changed();
    void textsChanged();
    // The screen should close now (no draft, or it was kept or discarded).
    void closeRequested();
    // The protocol was finalized; the screen hands over to what follows.
    void closed(const store::Protocol& finalized);
    // Leaving or changing step was refused because the step is busy.
    void refusedWhileStepBusy();

private:
    QCoro::Task<void> loadIssueForReturn();
    QCoro::Task<void> loadDraft();
    QCoro::Task<void> ensureDraft();
    QCoro::Task<void> saveDraft();
    QCoro::Task<void> autosaveTick();
    QCoro::Task<void> discardDraft(QString id);
    void scheduleAutosave();
    void cancelAutosave();
    bool setText(QString& field, const QString& text);
    void setError(QString message);
    // The load has failed with the exception being handled; `what` starts the message.
    void failLoading(const QString& what);
    void edited();

    WizardInput input_;
    WizardStore store_;
    LeaveQuestion leaveQuestion_;

    int step_ = 0;
    std::optional<store::Client> client_;
    std::optional<store::Vehicle> vehicle_;
    std::optional<store::Protocol> draft_;
    std::optional<store::Protocol> issue_;
    std::vector<store::Photo> issuePhotos_;
    std::vector<store::DamageMarker> issueMarkers_;
    std::optional<store::DateTime> expectedReturn_;
    QString mileage_;
    QString fuel_;
    QString equipment_;
    QString damageNotes_;

    bool busy_ = false;
    bool saving_ = false;
    bool stepBusy_ = false;
    bool leaving_ = false;
    bool started_ = false;
    bool loadFailed_ = false;
    bool finished_ = false;
    bool draftDiscarded_ = false;
    std::optional<QString> error_;
    // The error is the mileage's, shown when "Dalej" was refused for it.
    bool mileageError_ = false;
    std::optional<store::DateTime> lastSaved_;
    quint64 revision_ = 0;
    quint64 savedRevision_ = 0;
    QTimer* autosaveTimer_;
    std::shared_ptr<ClosingMemory> closingMemory_ = std::make_shared<ClosingMemory>();
};

// Removes what a discarded draft may have left in its folders besides its
// photos: the signature image and PDF documents, then each folder that is
// empty afterwards. Files of any other name stay.
QCoro::Task<void> removeDraftLeftovers(store::DataDir dataDir, QString protocolId);

}  // namespace welmora::protocols
