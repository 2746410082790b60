#pragma once

#include "store/records/Enums.h"
#include "store/records/Records.h"

#include <QString>

#include <array>
#include <map>
#include <optional>
#include <vector>

// The angles of a protocol's photos and what the photo step derives from a
// draft's photos: which recommended angles are covered, the extras, and how
// a return's photos sit beside the handover's.
namespace welmora::protocols {

using store::Photo;
using store::PhotoAngle;

// Every angle but `other`, in declaration order: the shots the step asks for.
inline constexpr std::array<PhotoAngle, 10> kRecommendedAngles{
    PhotoAngle::front,    PhotoAngle::frontLeft, PhotoAngle::left,  PhotoAngle::rearLeft,
    PhotoAngle::rear,     PhotoAngle::rearRight, PhotoAngle::right, PhotoAngle::frontRight,
    PhotoAngle::interior, PhotoAngle::odometer,
};

QString photoAngleLabel(PhotoAngle angle);
inline PhotoAngle photoAngleOf(const Photo& photo)
{
    return photo.angle();
}

// The draft's photos by angle, each list in the order given.
std::map<PhotoAngle, std::vector<Photo>> photosByAngle(const std::vector<Photo>& photos);

struct ShotProgress {
    int covered = 0;  // recommended angles with at least one photo
    int total = static_cast<int>(kRecommendedAngles.size());
    int extra = 0;  // second and later photos of an angle, and every detail photo

    bool isComplete() const { return covered == total; }
    // covered / total in [0, 1]; 1 when there is nothing to cover.
    double fraction() const;
};
ShotProgress shotProgress(const std::vector<Photo>& photos);
// The pill beside the progress: "+1 dodatkowe", "+5 dodatkowych".
QString extraPhotosText(int extra);

// A return's comparison material: for each recommended angle the first
// handover photo of that angle, and the handover photos not shown that way
// (second ones and every detail photo), in list order.
struct IssuePhotoPlacement {
    std::map<PhotoAngle, Photo> besideSlot;
    std::vector<Photo> remaining;
};
IssuePhotoPlacement placeIssuePhotos(const std::vector<Photo>& issuePhotos);

// The rows of the handover-against-return comparison: the handover's angles
// in order of first appearance, then the angles only the return has.
std::vector<PhotoAngle> comparisonAngles(const std::vector<Photo>& issuePhotos,
                                         const std::vector<Photo>& returnPhotos);

}  // namespace welmora::protocols
