/*
 * Brings chosen files into the protocol one after another and deletes stored photos. importTask()
 * asks for the files and a confirmation, marks the step busy and awaits importOne() for each file,
 * which copies, judges and stores it and reports back in an ImportOutcome. The caller then removes
 * copies that got no row and gathers the messages. Both tasks clear the busy state and reload the
 * photos at the end, and both check after waiting whether the step still exists before they change
 * it.
 */
#include "protocols/ui/PhotoStep.h"

#include "protocols/core/PhotoFileCheck.h"
#include "protocols/core/Sharpness.h"
#include "protocols/ui/PhotoImportDialogs.h"
#include "services/AppServices.h"
#include "store/files/PathGuards.h"
#include "store/files/ProtocolFileStore.h"
#include "store/files/StoredPath.h"
#include "store/sql/Background.h"
#include "views/async/Spawn.h"

#include <QFile>
#include <QPointer>

// The import of chosen files and the deletion of a photo; the step's view is
// in PhotoStep.cpp.

namespace welmora::protocols {

namespace {

// Reads the copy and judges it, on a worker thread of its own.
QCoro::Task<PhotoVerdict> judgeCopy(QString path)
{
    // Named, not a temporary of the co_await: GCC 12 mishandles those.
    auto work = [path] {
        // The path is captured by value, since this runs on another thread.
        return judgePhotoFile(path);
    };
    PhotoVerdict verdict = co_await store::runInBackground(std::move(work));
    co_return verdict;
}

void removeCopy(const QString& path)
{
    // Empty when copying failed before a path was returned, so there is nothing to remove.
    if (!path.isEmpty()) {
        QFile::remove(path);
    }
}

}  // namespace

QCoro::Task<PhotoStep::ImportOutcome> PhotoStep::importOne(QString chosen, PhotoAngle angle)
{
    QPointer<PhotoStep> self(this);
    // The services outlive every step; the step itself may go while this runs.
    store::PhotoRepository& repository = services_.photos;
    // What is needed after the first wait is fetched up front, so that storing the photo does not
    // have to go through the step.
    const store::ProtocolFileStore fileStore(services_.seams.dataDir);
    const QString protocolId = inputs_.protocolId;
    const store::DateTime moment = services_.clock.nowLocal();
    ImportOutcome outcome;
    try {
        QString copy = co_await fileStore.copyPhoto(protocolId, chosen, moment);
        // Recorded at once: if a later step throws, the caller still learns which copy to remove.
        outcome.copy = copy;
        const PhotoVerdict judged = co_await judgeCopy(copy);
        if (!self) {
            outcome.stopped = true;
            co_return outcome;
        }
        if (judged.kind != PhotoFileKind::photo) {
            outcome.refusal = notAPhotoMessage(chosenFileName(chosen), judged.kind);
            co_return outcome;
        }
        const std::optional<SharpnessResult>& verdict = judged.sharpness;
        // A photo without a sharpness result is added without a question.
        if (verdict && verdict->isBlurry) {
            const QString message = blurryPhotoMessage(chosen);
            const std::optional<bool> answer = co_await confirmBlurryPhoto(this, message);
            if (!self) {
                outcome.stopped = true;
                co_return outcome;
            }
            // Dismissing the question counts as skipping the file. Neither a refusal nor a failure
            // is recorded, so no message appears.
            if (!answer.value_or(false)) {
                co_return outcome;
            }
        }
        // If the step goes away during this wait, the row is still written and added is set, so
        // the caller keeps the copy.
        Photo added = co_await repository.addPhoto(angle, copy, protocolId);
        outcome.added = true;
        Q_UNUSED(added);
    } catch (...) {
        outcome.failed = true;
    }
    co_return outcome;
}

QCoro::Task<void> PhotoStep::importTask(PhotoAngle angle)
{
    if (busy_) {
        co_return;
    }
    QPointer<PhotoStep> self(this);
    const QString title = QStringLiteral("Wybierz zdjęcia");
    const QString filter = QStringLiteral("Zdjęcia (*.jpg *.jpeg *.png *.heic *.webp)");
    const std::optional<QStringList> files =
        co_await services_.seams.fileDialogs->openFiles(this, title, filter);
    // busy_ is checked again after each dialog, because it is set only once the user has confirmed
    // and another task may have started meanwhile.
    if (!self || !files || files->isEmpty() || busy_) {
        co_return;
    }
    const int count = static_cast<int>(files->size());
    const bool confirmed = co_await confirmImport(this, count);
    if (!self || !confirmed || busy_) {
        co_return;
    }
    // Cleared only now, so cancelling a dialog leaves the earlier message in place.
    error_.reset();
    setBusy(true);
    // setBusy() does not redraw; this disables the empty slots during the import.
    render();
    QStringList refusals;
    std::optional<QString> lastFailure;
    for (const QString& chosen : *files) {
        const ImportOutcome outcome = co_await importOne(chosen, angle);
        // A copy that no row names is not left behind.
        if (!outcome.added) {
            // Done before the check on the step, so the copy is also removed when the step has
            // gone.
            removeCopy(outcome.copy);
        }
        if (!self || outcome.stopped) {
            co_return;
        }
        if (outcome.refusal) {
            refusals.append(*outcome.refusal);
        }
        if (outcome.failed) {
            lastFailure = QStringLiteral("Nie udało się dodać zdjęcia \"") +
                          chosenFileName(chosen) +
                          QStringLiteral(
                              "\". Sprawdź, czy plik nie jest uszkodzony i czy na dysku jest "
                              "wolne miejsce.");
        }
        if (outcome.refusal || outcome.failed) {
            // Rebuilt from everything gathered so far. All refusals are kept but only the latest
            // failure: if files 2 and 4 fail, the text passed on is the one for file 4.
            error_ = importErrorText(refusals, count, lastFailure);
            render();
        }
    }
    // Comes before the reload, whose render then enables the controls again. focusAfter_ is set
    // this late so that the renders inside the loop cannot use it up.
    setBusy(false);
    focusAfter_ = angle;
    co_await loadPhotos();
}

QCoro::Task<void> PhotoStep::deleteTask(Photo photo)
{
    if (busy_) {
        co_return;
    }
    QPointer<PhotoStep> self(this);
    setBusy(true);
    std::optional<QString> failure;
    try {
        const QString photoId = photo.id();
        // If this throws, the file is left alone and the photo keeps both its row and its picture.
        co_await services_.photos.deletePhoto(photoId);
        // The row goes first, so a file that cannot be removed leaves no row behind.
        const store::DataDir& dataDir = services_.seams.dataDir;
        const QString path = store::resolveStoredPath(dataDir, photo.filePath());
        // Has to stand before the removal, so that a path it rejects by throwing is never deleted.
        store::ensureInsideDataDirectory(dataDir, path);
        // A file that is already gone counts as deleted; one that cannot be removed ends in the
        // handler below and becomes a message.
        if (QFile::exists(path) && !QFile::remove(path)) {
            throw std::runtime_error("cannot remove " + path.toStdString());
        }
    } catch (...) {
        failure = QStringLiteral("Nie udało się usunąć zdjęcia: ") + views::currentExceptionText();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        error_ = failure;
    }
    setBusy(false);
    // Also runs after a failure, since the row may be gone although its file is not.
    co_await loadPhotos();
}

}  // namespace welmora::protocols
