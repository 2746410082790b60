#pragma once

#include "protocols/core/PhotoAngles.h"
#include "views/navigation/EntryFocus.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace welmora::services {
class AppServices;
}

namespace welmora::protocols {

struct WizardStepContext;
class ShotProgressRing;

struct PhotoStepInputs {
    QString protocolId;
    // The handover's photos on a return; empty on a handover.
    std::vector<Photo> issuePhotos;
    // "Stan przy wydaniu" on a return; "Materiał porównawczy" when none.
    std::optional<QString> comparisonHeading;
};

// Step 2 of the wizard: the ten recommended shots of the car, detail photos,
// and on a return the handover's photos beside the matching shots. Photos
// enter only as files chosen by the user (marked as imported); each is
// copied into the protocol's folder, judged for sharpness on a worker and
// stored with its hash. Deleting removes the row and then the file.
//
// The focus starts at the first empty shot and, after an import, goes on to
// the next empty one (back to the first when none follows; to "Dodaj
// zdjęcie szczegółu" when every shot is taken or a detail was added).
class PhotoStep : public QWidget, public views::EntryFocus {
    Q_OBJECT

public:
    PhotoStep(services::AppServices& services, PhotoStepInputs inputs, QWidget* parent = nullptr);
    // The step of the wizard: the draft's photos; an import or a deletion
    // marks the step busy in the wizard's state while it runs.
    explicit PhotoStep(const WizardStepContext& context, QWidget* parent = nullptr);

    const std::vector<Photo>& photos() const { return photos_; }
    bool isLoading() const { return loading_; }
    bool isBusy() const { return busy_; }
    const std::optional<QString>& error() const { return error_; }

    // The actions of the slots, the detail button and the tiles.
    void importPhotos(PhotoAngle angle);
    void deletePhoto(const Photo& photo);
    void reload();

    void focusEntry() override;

signals:
    // An import or a deletion started or ended; the wizard holds its buttons meanwhile.
    void busyChanged(bool busy);

private:
    QCoro::Task<void> loadPhotos();
    struct ImportOutcome {
        QString copy;  // the copy made in the protocol's folder, if any
        bool added = false;
        bool failed = false;
        bool stopped = false;            // the step went away meanwhile
        std::optional<QString> refusal;  // the file is no photo: why, with its name
    };
    QCoro::Task<void> importTask(PhotoAngle angle);
    QCoro::Task<ImportOutcome> importOne(QString chosen, PhotoAngle angle);
    QCoro::Task<void> deleteTask(Photo photo);
    void setBusy(bool busy);
    void render();
    void build();
    // "Dodatkowe zdjęcia": the button that adds one and the detail photos.
    void addDetailPhotos(const std::map<PhotoAngle, std::vector<Photo>>& byAngle);
    // A return's handover photos that have no slot of their own.
    void addIssueComparison();
    QWidget* progressCard();
    QWidget* angleSlot(PhotoAngle angle, const std::vector<Photo>& photos,
                       const std::optional<Photo>& issuePhoto);

    services::AppServices& services_;
    PhotoStepInputs inputs_;
    IssuePhotoPlacement issuePlacement_;
    std::vector<Photo> photos_;
    bool loading_ = true;
    bool busy_ = false;
    std::optional<QString> error_;
    double ringShown_ = 0;
    QVBoxLayout* column_;
    // The empty shots as shown, in the order of the angles.
    std::vector<std::pair<PhotoAngle, QWidget*>> emptySlots_;
    QWidget* detailButton_ = nullptr;
    // The angle of the import just ended: the focus goes on from there.
    std::optional<PhotoAngle> focusAfter_;
};

}  // namespace welmora::protocols
