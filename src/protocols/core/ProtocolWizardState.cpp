#include "protocols/core/ProtocolWizardState.h"

#include "protocols/core/WizardRules.h"
#include "store/files/PathGuards.h"
#include "store/files/ProtocolFileStore.h"
#include "store/platform/Clock.h"
#include "store/records/Domain.h"
#include "store/records/ErrorText.h"
#include "store/records/UserErrorText.h"
#include "store/repositories/DamageMarkerRepository.h"
#include "store/repositories/PhotoRepository.h"
#include "store/repositories/ProtocolRepository.h"
#include "store/sql/Background.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace welmora::protocols {

using store::DomainValidationException;
using store::ProtocolKind;

ProtocolWizardState::ProtocolWizardState(WizardInput input, WizardStore store, QObject* parent)
    : QObject(parent),
      input_(std::move(input)),
      store_(std::move(store)),
      vehicle_(input_.presetVehicle),
      autosaveTimer_(new QTimer(this))
{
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
    if (step_ >= kWizardStepCount - 1 || busy_ || stepBusy_ || leaving_ || loadFailed_ ||
        finished_) {
        return false;
    }
    return step_ != 0 || !missingParties();
}

bool ProtocolWizardState::canGoBack() const
{
    return !busy_ && !stepBusy_ && !leaving_ && !finished_;
}

bool ProtocolWizardState::showsOnlyProgress() const
{
    return busy_ && isReturn() && !draft_ && !loadFailed_;
}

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
    if (expectedReturn_ == expectedReturn) {
        return;
    }
    expectedReturn_ = expectedReturn;
    ++revision_;
    emit changed();
    scheduleAutosave();
}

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

void ProtocolWizardState::setError(QString message)
{
    error_ = std::move(message);
    mileageError_ = false;
}

std::optional<QString> ProtocolWizardState::validateMileage() const
{
    std::optional<qint64> issueMileage;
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
        issue_ = std::move(evidence.issue);
        client_ = std::move(parties.first);
        vehicle_ = std::move(parties.second);
        issuePhotos_ = std::move(evidence.photos);
        issueMarkers_ = std::move(evidence.markers);
        busy_ = false;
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
    busy_ = false;
    emit changed();
}

QCoro::Task<void> ProtocolWizardState::back()
{
    if (stepBusy_) {
        emit refusedWhileStepBusy();
        co_return;
    }
    if (!canGoBack()) {
        co_return;
    }
    if (step_ == 0 || (isReturn() && step_ == 1)) {
        co_await leave();
        co_return;
    }
    step_ -= 1;
    emit changed();
}

QCoro::Task<void> ProtocolWizardState::ensureDraft()
{
    if (draft_) {
        co_return;
    }
    QPointer<ProtocolWizardState> self(this);
    if (isReturn()) {
        if (!input_.issueProtocolId) {
            throw std::logic_error("a return needs the id of its handover");
        }
        store::Protocol created =
            co_await store_.protocols.createReturnDraft(*input_.issueProtocolId);
        if (!self) {
            co_return;
        }
        draft_ = std::move(created);
    } else {
        const QString clientId = client_ ? client_->id() : QString();
        const QString vehicleId = vehicle_ ? vehicle_->id() : QString();
        store::Protocol created = co_await store_.protocols.createIssueDraft(clientId, vehicleId);
        if (!self) {
            co_return;
        }
        draft_ = std::move(created);
    }
    emit changed();
}

QCoro::Task<void> ProtocolWizardState::saveDraft()
{
    if (!draft_) {
        co_return;
    }
    QPointer<ProtocolWizardState> self(this);
    const quint64 revision = revision_;
    store::DraftConditions conditions;
    conditions.mileageKm = mileageToStore(mileage_, draft_->mileageKm());
    conditions.fuelLevel = store::trimToNull(fuel_);
    conditions.equipmentNotes = store::trimToNull(equipment_);
    conditions.damageNotes = store::trimToNull(damageNotes_);
    conditions.expectedReturnAt = expectedReturn_;
    store::Protocol saved = co_await store_.protocols.updateDraft(draft_->id(), conditions);
    if (!self) {
        co_return;
    }
    draft_ = std::move(saved);
    savedRevision_ = revision;
}

void ProtocolWizardState::scheduleAutosave()
{
    if (!draft_ || finished_) {
        return;
    }
    autosaveTimer_->start();
}

void ProtocolWizardState::cancelAutosave()
{
    autosaveTimer_->stop();
}

QCoro::Task<void> ProtocolWizardState::autosaveTick()
{
    if (!draft_ || saving_ || finished_ || draft_->status() == store::ProtocolStatus::finalized) {
        co_return;
    }
    QPointer<ProtocolWizardState> self(this);
    saving_ = true;
    emit changed();
    try {
        co_await saveDraft();
        if (!self) {
            co_return;
        }
        lastSaved_ = store_.clock.nowLocal();
        // An edit made while this save ran has missed its tick.
        if (hasUnsavedChanges() && !autosaveTimer_->isActive()) {
            scheduleAutosave();
        }
    } catch (...) {
        // An autosave that fails says nothing; the next save tries again.
        if (!self) {
            co_return;
        }
    }
    saving_ = false;
    emit changed();
}

QCoro::Task<void> ProtocolWizardState::leave()
{
    if (stepBusy_) {
        emit refusedWhileStepBusy();
        co_return;
    }
    if (leaving_ || finished_) {
        co_return;
    }
    if (!draft_) {
        cancelAutosave();
        finished_ = true;
        emit closeRequested();
        co_return;
    }
    QPointer<ProtocolWizardState> self(this);
    leaving_ = true;
    emit changed();
    std::optional<LeaveChoice> choice;
    if (leaveQuestion_) {
        const QString number = draft_->documentNumber();
        choice = co_await leaveQuestion_(number);
        if (!self) {
            co_return;
        }
    }
    if (!choice || *choice == LeaveChoice::cancel) {
        leaving_ = false;
        emit changed();
        co_return;
    }
    cancelAutosave();
    if (*choice == LeaveChoice::discard) {
        const QString id = draft_->id();
        co_await discardDraft(id);
        if (!self) {
            co_return;
        }
    } else if (hasUnsavedChanges()) {
        // The edits of the last moments and a changed return date are stored
        // before the screen goes; a refusal keeps the wizard open with it.
        try {
            co_await saveDraft();
            if (!self) {
                co_return;
            }
        } catch (const DomainValidationException& e) {
            if (!self) {
                co_return;
            }
            setError(e.message());
            leaving_ = false;
            emit changed();
            co_return;
        } catch (...) {
            if (!self) {
                co_return;
            }
            setError(QStringLiteral("Coś poszło nie tak: ") +
                     store::userErrorTextLogged(std::current_exception()));
            leaving_ = false;
            emit changed();
            co_return;
        }
    }
    finished_ = true;
    leaving_ = false;
    emit changed();
    emit closeRequested();
}

QCoro::Task<void> ProtocolWizardState::discardDraft(QString id)
{
    QPointer<ProtocolWizardState> self(this);
    bool deleted = false;
    try {
        co_await store_.protocols.deleteDraft(id);
        deleted = true;
    } catch (...) {
        // The wizard closes all the same; the draft stays in the list.
    }
    if (!self || !deleted) {
        co_return;
    }
    draftDiscarded_ = true;
    try {
        co_await removeDraftLeftovers(store_.dataDir, id);
    } catch (...) {
        // Files that cannot be removed now belong to no record any more.
    }
}

void ProtocolWizardState::onClosed(const store::Protocol& finalized)
{
    cancelAutosave();
    finished_ = true;
    draft_ = finalized;
    emit closed(finalized);
}

QCoro::Task<void> removeDraftLeftovers(store::DataDir dataDir, QString protocolId)
{
    // A named task: GCC 12 mishandles a lambda made inside the co_await expression.
    auto work = [dataDir = std::move(dataDir), protocolId = std::move(protocolId)] {
        const QString id = store::checkSafeIdentifier(protocolId, QStringLiteral("protokołu"));
        const QDir photos(
            dataDir.filePath(QString::fromLatin1(store::ProtocolFileStore::kPhotosFolder)));
        const QStringList years = photos.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& year : years) {
            const QString folderPath = photos.filePath(year + u'/' + id);
            if (!QFileInfo(folderPath).isDir()) {
                continue;
            }
            store::ensureInsideDataDirectory(dataDir, folderPath);
            QDir folder(folderPath);
            const QStringList leftovers =
                folder.entryList({QString::fromLatin1(store::ProtocolFileStore::kSignatureFileName),
                                  QStringLiteral("*.pdf")},
                                 QDir::Files | QDir::Hidden);
            for (const QString& name : leftovers) {
                folder.remove(name);
            }
            if (folder.isEmpty()) {
                photos.rmdir(year + u'/' + id);
            }
        }
    };
    co_await store::runInBackground(std::move(work));
}

}  // namespace welmora::protocols
