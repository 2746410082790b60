/*
 * Runs the two photo actions as coroutines: one asks for a file, checks it and hands it to
 * replaceVehiclePhoto, the other calls removeVehiclePhoto. Both turn an exception into text
 * through failureText and show it once the work is over, provided the starting widget still
 * exists.
 */
#include "fleet/ui/VehiclePhotoActions.h"

#include "fleet/core/VehiclePhotoStore.h"
#include "services/AppServices.h"
#include "services/PictureFiles.h"
#include "store/records/Domain.h"
#include "views/async/Spawn.h"
#include "views/navigation/Snackbar.h"

#include <QPointer>
#include <QWidget>

namespace welmora::fleet {

namespace {

// Call this from inside a catch block: the bare throw raises the current exception again to sort
// it by type, and without one the program terminates. A validation message stands on its own;
// other errors get the prefix.
QString failureText(const QString& prefix)
{
    try {
        throw;
    } catch (const store::DomainValidationException& e) {
        return e.message();
    } catch (...) {
        return prefix + views::currentExceptionText();
    }
}

}  // namespace

// The id and the store pointer are taken by value, so the coroutine keeps its own copies across
// the waits; `services` is a reference and must outlive it.
QCoro::Task<void> pickVehiclePhoto(QWidget* from, services::AppServices& services,
                                   std::shared_ptr<const VehiclePhotoStore> photos,
                                   QString vehicleId)
{
    QPointer<QWidget> self(from);
    const std::optional<QString> chosen = co_await services.seams.fileDialogs->openFile(
        from, QStringLiteral("Zdjęcie pojazdu"),
        QStringLiteral("Obrazy (*.png *.jpg *.jpeg *.webp)"));
    // No value means no file was chosen. If the widget went away while the dialog was open,
    // nothing is written.
    if (!self || !chosen) {
        co_return;
    }
    // What photo import refuses is no vehicle photo either (a file gone
    // meanwhile is told by the copy).
    if (const std::optional<QString> refusal = services::notAPictureRefusal(*chosen)) {
        views::Snackbar::show(from, *refusal);
        co_return;
    }
    QString failure;
    try {
        co_await replaceVehiclePhoto(photos, services.vehicles, vehicleId, *chosen);
    } catch (...) {
        failure = failureText(QStringLiteral("Nie udało się zapisać zdjęcia: "));
    }
    if (self && !failure.isEmpty()) {
        views::Snackbar::show(from, failure);
    }
}

QCoro::Task<void> removeVehiclePhotoOf(QWidget* from, services::AppServices& services,
                                       std::shared_ptr<const VehiclePhotoStore> photos,
                                       QString vehicleId)
{
    QPointer<QWidget> self(from);
    QString failure;
    try {
        co_await removeVehiclePhoto(photos, services.vehicles, vehicleId);
    } catch (...) {
        failure = failureText(QStringLiteral("Nie udało się usunąć zdjęcia: "));
    }
    if (self && !failure.isEmpty()) {
        views::Snackbar::show(from, failure);
    }
}

}  // namespace welmora::fleet
