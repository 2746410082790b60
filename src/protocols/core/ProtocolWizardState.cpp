/*
 * Runs the steps of the protocol wizard: it loads what the wizard starts from, takes the edits and
 * moves between steps. start() fills the state from a stored draft or from the handover of a
 * return; setters then change fields, count revisions and arm the autosave timer, and next()
 * creates or saves the draft before it advances. The flags busy_, stepBusy_, leaving_ and
 * finished_ are shared by these paths and shut out overlapping moves. After each wait a QPointer
 * tells whether the wizard still exists before its members are used.
 */
#include "protocols/core/ProtocolWizardState.h"

#include "protocols/core/WizardRules.h"
#include "store/platform/Clock.h"
#include "store/records/Domain.h"
#include "store/records/ErrorText.h"
#include "store/records/UserErrorText.h"
#include "store/repositories/DamageMarkerRepository.h"
#include "store/repositories/PhotoRepository.h"
#include "store/repositories/ProtocolRepository.h"

#include <QPointer>
#include <QTimer>

namespace welmora::protocols {

using store::DomainValidationException;
using store::ProtocolKind;

// The preset vehicle is read from input_, as the parameter has been moved from by then. Members
// are initialised in the order of their declaration, so input_ must be declared ahead of vehicle_.
ProtocolWizardState::ProtocolWizardState(WizardInput input, WizardStore store, QObject* parent)
    : QObject(parent),
      input_(std::move(input)),
      store_(std::move(store)),
      vehicle_(input_.presetVehicle),
      autosaveTimer_(new QTimer(this))
{
    // One shot per start: an edit arms the timer, and an idle wizard saves nothing.
    autosaveTimer_->setSingleShot(true);
    autosaveTimer_->setInterval(kAutosaveDelayMs);
    autosaveTimer_->setObjectName(QStringLiteral("wizardAutosaveTimer"));
    connect(autosaveTimer_, &QTimer::timeout, this, [this] {
        // The tick guards itself; it is owned by nobody but this state.
        QCoro::Task<void> tick = autosaveTick();
        QCoro::connect(std::move(tick), this, [] {});
    });
}

ProtocolWizardState::~ProtocolWizardState() = default;

bool ProtocolWizardState::canGoNext() const
{
    // The last step has no next one; it is step kWizardStepCount - 1 because steps count from 0.
    if (step_ >= kWizardStepCount - 1 || busy_ || stepBusy_ || leaving_ || loadFailed_ ||
        finished_) {
        return false;
    }
    return step_ != 0 || !missingParties();
}

bool ProtocolWizardState::canGoBack() const
{
    // loadFailed_ is not tested, so a wizard whose loading failed can still be left.
    return !busy_ && !stepBusy_ && !leaving_ && !finished_;
}

bool ProtocolWizardState::showsOnlyProgress() const
{
    return busy_ && isReturn() && !draft_ && !loadFailed_;
}

// Ignored once the parties are locked. A choice is no edit for the autosave: revision_ stays as it
// is, because the client reaches the store when ensureDraft() creates the draft.
void ProtocolWizardState::chooseClient(std::optional<store::Client> client)
{
    if (partiesLocked() || client_ == client) {
        return;
    }
    client_ = std::move(client);
    emit changed();
}

void ProtocolWizardState::chooseVehicle(std::optional<store::Vehicle> vehicle)
{
    if (partiesLocked() || vehicle_ == vehicle) {
        return;
    }
    vehicle_ = std::move(vehicle);
    emit changed();
}

void ProtocolWizardState::setExpectedReturn(std::optional<store::DateTime> expectedReturn)
{
    // An unchanged date neither counts as a revision nor puts a pending autosave off.
    if (expectedReturn_ == expectedReturn) {
        return;
    }
    expectedReturn_ = expectedReturn;
    ++revision_;
    emit changed();
    scheduleAutosave();
}

// Stores the text in the given member and reports whether it differed; setMileageText() relies on
// that answer.
bool ProtocolWizardState::setText(QString& field, const QString& text)
{
    if (field == text) {
        return false;
    }
    field = text;
    edited();
    return true;
}

void ProtocolWizardState::edited()
{
    ++revision_;
    emit textsChanged();
    scheduleAutosave();
}

void ProtocolWizardState::setMileageText(const QString& text)
{
    // The banner that stopped "Dalej" goes as soon as the mileage would pass.
    if (setText(mileage_, text) && mileageError_ && !validateMileage()) {
        clearError();
    }
}

void ProtocolWizardState::setFuelText(const QString& text)
{
    setText(fuel_, text);
}

void ProtocolWizardState::setEquipmentText(const QString& text)
{
    setText(equipment_, text);
}

void ProtocolWizardState::setDamageNotesText(const QString& text)
{
    setText(damageNotes_, text);
}

void ProtocolWizardState::setStepBusy(bool busy)
{
    if (stepBusy_ == busy) {
        return;
    }
    stepBusy_ = busy;
    emit changed();
}

void ProtocolWizardState::clearError()
{
    mileageError_ = false;
    if (!error_) {
        return;
    }
    error_.reset();
    emit changed();
}

// Emits nothing, so the caller has to emit changed() afterwards. It also drops the mileage mark,
// which next() therefore sets only after this call.
void ProtocolWizardState::setError(QString message)
{
    error_ = std::move(message);
    mileageError_ = false;
}

std::optional<QString> ProtocolWizardState::validateMileage() const
{
    std::optional<qint64> issueMileage;
    // The handover's mileage is passed along only for a return whose handover is loaded and has
    // one; otherwise the text is judged without it.
    if (isReturn() && issue_) {
        issueMileage = issue_->mileageKm();
    }
    return mileageProblem(mileage_, issueMileage);
}

QCoro::Task<void> ProtocolWizardState::start()
{
    if (started_) {
        co_return;
    }
    // Set before the first wait, so a second call cannot begin another load. A draft id takes
    // precedence over the handover of a return; a new handover loads nothing.
    started_ = true;
    if (input_.draftId) {
        co_await loadDraft();
    } else if (isReturn()) {
        co_await loadIssueForReturn();
    }
}

namespace {

// The handover a return refers to, with the photos and markers it recorded.
struct IssueEvidence {
    store::Protocol issue;
    std::vector<store::Photo> photos;
    std::vector<store::DamageMarker> markers;
};

// Touches no wizard state, so it may finish after the wizard has gone.
QCoro::Task<IssueEvidence> loadIssueEvidence(WizardStore store, QString issueId)
{
    store::Protocol issue = co_await store.protocols.getById(issueId);
    std::vector<store::Photo> photos = co_await store.photos.getForProtocol(issue.id());
    std::vector<store::DamageMarker> markers = co_await store.markers.getForProtocol(issue.id());
    co_return IssueEvidence{std::move(issue), std::move(photos), std::move(markers)};
}

}  // namespace

// To be called from a catch block only, as it takes its text from the exception being handled. It
// leaves changed() to the caller.
void ProtocolWizardState::failLoading(const QString& what)
{
    busy_ = false;
    loadFailed_ = true;
    setError(what + store::userErrorTextLogged(std::current_exception()));
}

QCoro::Task<void> ProtocolWizardState::loadIssueForReturn()
{
    QPointer<ProtocolWizardState> self(this);
    busy_ = true;
    emit changed();
    try {
        const QString issueId = input_.issueProtocolId.value_or(QString());
        IssueEvidence evidence = co_await loadIssueEvidence(store_, issueId);
        if (!self) {
            co_return;
        }
        auto parties = co_await store_.protocols.getClientAndVehicle(evidence.issue);
        if (!self) {
            co_return;
        }
        // Members are filled only after both reads have succeeded and with no wait in between, so
        // a failed load leaves no half-filled state.
        issue_ = std::move(evidence.issue);
        client_ = std::move(parties.first);
        vehicle_ = std::move(parties.second);
        issuePhotos_ = std::move(evidence.photos);
        issueMarkers_ = std::move(evidence.markers);
        busy_ = false;
        // The parties come from the handover, so the step that chooses them is skipped.
        step_ = 1;
    } catch (...) {
        if (!self) {
            co_return;
        }
        failLoading(QStringLiteral("Nie udało się wczytać protokołu wydania: "));
    }
    emit changed();
}

QCoro::Task<void> ProtocolWizardState::loadDraft()
{
    QPointer<ProtocolWizardState> self(this);
    busy_ = true;
    emit changed();
    try {
        store::Protocol draft = co_await store_.protocols.getById(*input_.draftId);
        if (!self) {
            co_return;
        }
        if (draft.status() != store::ProtocolStatus::draft) {
            // Thrown inside the try, so a draft closed meanwhile ends in failLoading() like a read
            // error.
            throw DomainValidationException(
                QStringLiteral("Ten protokół nie jest już szkicem — został zamknięty."));
        }
        auto parties = co_await store_.protocols.getClientAndVehicle(draft);
        if (!self) {
            co_return;
        }
        std::optional<IssueEvidence> evidence;
        if (draft.kind() == ProtocolKind::return_ && draft.relatedProtocolId()) {
            IssueEvidence loaded = co_await loadIssueEvidence(store_, *draft.relatedProtocolId());
            if (!self) {
                co_return;
            }
            evidence = std::move(loaded);
        }
        // The draft comes first, so that a stored text counts as an edit and
        // is saved again by the autosave.
        draft_ = draft;
        client_ = std::move(parties.first);
        vehicle_ = std::move(parties.second);
        const auto mileage = draft.mileageKm();
        setMileageText(mileage ? QString::number(*mileage) : QString());
        setFuelText(draft.fuelLevel().value_or(QString()));
        setEquipmentText(draft.equipmentNotes().value_or(QString()));
        setDamageNotesText(draft.damageNotes().value_or(QString()));
        // Assigned directly, unlike the texts above, so the stored date does not count as an edit.
        expectedReturn_ = draft.expectedReturnAt();
        if (evidence) {
            issue_ = std::move(evidence->issue);
            issuePhotos_ = std::move(evidence->photos);
            issueMarkers_ = std::move(evidence->markers);
        } else {
            issue_.reset();
            issuePhotos_.clear();
            issueMarkers_.clear();
        }
        busy_ = false;
        step_ = 1;
    } catch (...) {
        if (!self) {
            co_return;
        }
        failLoading(QStringLiteral("Nie udało się wczytać szkicu: "));
    }
    emit changed();
}

// Validates, makes sure a draft exists, saves where needed and then advances. A new handover
// leaving step 0 gets its draft and moves to step 1 without a save; leaving step 1 checks the
// mileage, saves and moves to step 2. A failure keeps the step and shows the error.
QCoro::Task<void> ProtocolWizardState::next()
{
    if (!canGoNext()) {
        co_return;
    }
    if (step_ == 1) {
        if (std::optional<QString> problem = validateMileage()) {
            setError(*problem);
            mileageError_ = true;
            emit changed();
            co_return;
        }
    }
    QPointer<ProtocolWizardState> self(this);
    // Set before the first wait, so a second press is turned away by canGoNext().
    busy_ = true;
    error_.reset();
    emit changed();
    try {
        co_await ensureDraft();
        if (!self) {
            co_return;
        }
        if (step_ == 1 || step_ == 2) {
            co_await saveDraft();
            if (!self) {
                co_return;
            }
        }
        // Reached only when creating and saving have succeeded.
        step_ += 1;
    } catch (const DomainValidationException& e) {
        if (!self) {
            co_return;
        }
        setError(e.message());
    } catch (...) {
        if (!self) {
            co_return;
        }
        setError(QStringLiteral("Coś poszło nie tak: ") +
                 store::userErrorTextLogged(std::current_exception()));
    }
    // Both outcomes come through here, so the buttons work again after an error.
    busy_ = false;
    emit changed();
}

QCoro::Task<void> ProtocolWizardState::back()
{
    // Tested before canGoBack(), which would refuse as well but without telling the user.
    if (stepBusy_) {
        emit refusedWhileStepBusy();
        co_return;
    }
    if (!canGoBack()) {
        co_return;
    }
    // A return starts at step 1, so going back from there leaves the wizard like step 0 of a
    // handover.
    if (step_ == 0 || (isReturn() && step_ == 1)) {
        co_await leave();
        co_return;
    }
    // Nothing is saved on the way back; the edits stay in the members and a pending autosave still
    // runs.
    step_ -= 1;
    emit changed();
}

}  // namespace welmora::protocols
