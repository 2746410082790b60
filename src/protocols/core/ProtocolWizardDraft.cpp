// The wizard's draft: creating it, saving it (at "Dalej" and by autosave),
// and leaving the wizard with the draft kept or discarded.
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

// Creates the draft record at most once: with draft_ set it returns at once, so next() can call it
// on each step and a retry after a failed save makes no second draft. Errors go to the caller.
QCoro::Task<void> ProtocolWizardState::ensureDraft()
{
    if (draft_) {
        co_return;
    }
    QPointer<ProtocolWizardState> self(this);
    if (isReturn()) {
        if (!input_.issueProtocolId) {
            // A return cannot be created without its handover; inside next() this ends in the
            // general catch and shows as an error.
            throw std::logic_error("a return needs the id of its handover");
        }
        store::Protocol created =
            co_await store_.protocols.createReturnDraft(*input_.issueProtocolId);
        // The wizard may be destroyed while the repository works. The result therefore waits in a
        // local, and no member is touched until self is checked.
        if (!self) {
            co_return;
        }
        draft_ = std::move(created);
    } else {
        // The parties go into the record here and are not part of what saveDraft() writes.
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

// Writes the texts and the return date to the existing draft; without a draft it does nothing.
// Exceptions pass through, because each caller treats a failure differently: autosaveTick() stays
// silent, while next() and leave() show it.
QCoro::Task<void> ProtocolWizardState::saveDraft()
{
    if (!draft_) {
        co_return;
    }
    QPointer<ProtocolWizardState> self(this);
    // Taken before the wait: if revision_ is 7 here and an edit makes it 8 during the update, 7 is
    // recorded as saved and the newer edit still counts as unsaved.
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
    // Starting a running timer restarts it, so each further edit puts the save off until the
    // typing pauses for the whole interval.
    autosaveTimer_->start();
}

void ProtocolWizardState::cancelAutosave()
{
    autosaveTimer_->stop();
}

QCoro::Task<void> ProtocolWizardState::autosaveTick()
{
    // A tick during a running save is dropped, not queued; the check after that save makes up for
    // it.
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
    // Reached after success and failure alike; otherwise a single failed save would block every
    // later tick.
    saving_ = false;
    emit changed();
}

// Ends the wizard. Without a draft it closes at once; otherwise the answer to leaveQuestion_
// decides between staying, discarding and keeping. Every way out that closes sets finished_ before
// closeRequested is emitted, which turns later calls away.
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
    // Set before the question is awaited, so a second call while it is open returns early, and
    // canGoNext() and canGoBack() refuse.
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
    // With no question installed the choice stays empty and counts as cancel, so a draft is not
    // dropped or closed without an answer.
    if (!choice || *choice == LeaveChoice::cancel) {
        leaving_ = false;
        emit changed();
        co_return;
    }
    // Stopped only once the user has chosen to go; during the question and after a cancel the
    // timer keeps running.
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

// Deletes the record first and touches files only once that has succeeded, so a draft that stays
// in the list keeps its files.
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
    // Set before the files are handled, since the record is gone even if their removal fails.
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
    // From here on leave(), scheduleAutosave() and the tick do nothing, so the closed protocol is
    // not written as a draft again.
    finished_ = true;
    draft_ = finalized;
    emit closed(finalized);
}

QCoro::Task<void> removeDraftLeftovers(store::DataDir dataDir, QString protocolId)
{
    // A named task: GCC 12 mishandles a lambda made inside the co_await expression.
    auto work = [dataDir = std::move(dataDir), protocolId = std::move(protocolId)] {
        // The id becomes part of a path, so it is checked before any folder name is built from it.
        const QString id = store::checkSafeIdentifier(protocolId, QStringLiteral("protokołu"));
        const QDir photos(
            dataDir.filePath(QString::fromLatin1(store::ProtocolFileStore::kPhotosFolder)));
        const QStringList years = photos.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // The id does not tell the year, so each year folder is searched for a subfolder with that
        // id.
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
            // Only the signature and PDF files were deleted; any other file keeps the folder in
            // place.
            if (folder.isEmpty()) {
                photos.rmdir(year + u'/' + id);
            }
        }
    };
    co_await store::runInBackground(std::move(work));
}

}  // namespace welmora::protocols
