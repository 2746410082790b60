/*
 * Groups a protocol's photos by angle and derives from that the shot progress, the placement of
 * handover photos and the rows of a comparison. The functions keep no state and take the photos in
 * list order, so that order decides which photo counts as the first of its angle.
 */
#include "protocols/core/PhotoAngles.h"

#include "store/records/PolishPlural.h"

#include <algorithm>

namespace welmora::protocols {

QString photoAngleLabel(PhotoAngle angle)
{
    switch (angle) {
    case PhotoAngle::front:
        return QStringLiteral("Przód");
    case PhotoAngle::frontLeft:
        return QStringLiteral("Lewy przód");
    case PhotoAngle::left:
        return QStringLiteral("Lewy bok");
    case PhotoAngle::rearLeft:
        return QStringLiteral("Lewy tył");
    case PhotoAngle::rear:
        return QStringLiteral("Tył");
    case PhotoAngle::rearRight:
        return QStringLiteral("Prawy tył");
    case PhotoAngle::right:
        return QStringLiteral("Prawy bok");
    case PhotoAngle::frontRight:
        return QStringLiteral("Prawy przód");
    case PhotoAngle::interior:
        return QStringLiteral("Wnętrze");
    case PhotoAngle::odometer:
        return QStringLiteral("Licznik");
    case PhotoAngle::other:
        return QStringLiteral("Inne");
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return QStringLiteral("Inne");
}

std::map<PhotoAngle, std::vector<Photo>> photosByAngle(const std::vector<Photo>& photos)
{
    std::map<PhotoAngle, std::vector<Photo>> byAngle;
    for (const Photo& photo : photos) {
        // The list is created by its first photo, so a key in the map means at least one photo;
        // shotProgress relies on this.
        byAngle[photo.angle()].push_back(photo);
    }
    return byAngle;
}

QString extraPhotosText(int extra)
{
    return QLatin1Char('+') + QString::number(extra) + QLatin1Char(' ') +
           store::polishPlural(extra, QStringLiteral("dodatkowe"), QStringLiteral("dodatkowe"),
                               QStringLiteral("dodatkowych"));
}

double ShotProgress::fraction() const
{
    // Keeps a total of zero from reaching the division.
    if (total <= 0) {
        return 1.0;
    }
    // The cast forces a floating-point division: 7 of 10 gives 0.7, where integers would give 0.
    return std::clamp(static_cast<double>(covered) / total, 0.0, 1.0);
}

ShotProgress shotProgress(const std::vector<Photo>& photos)
{
    const auto byAngle = photosByAngle(photos);
    ShotProgress progress;
    for (PhotoAngle angle : kRecommendedAngles) {
        if (byAngle.contains(angle)) {
            ++progress.covered;
        }
    }
    // Each covered angle accounts for exactly one photo, and the rest are extras. Two front
    // photos, one left and one `other` give 2 covered and 2 extra.
    progress.extra = static_cast<int>(photos.size()) - progress.covered;
    return progress;
}

IssuePhotoPlacement placeIssuePhotos(const std::vector<Photo>& issuePhotos)
{
    IssuePhotoPlacement placement;
    for (const Photo& photo : issuePhotos) {
        const bool recommended = photo.angle() != PhotoAngle::other;
        // Only the first photo of a recommended angle takes the slot. For front, other, front the
        // first goes beside the slot and the last two into `remaining`, in that order.
        if (recommended && !placement.besideSlot.contains(photo.angle())) {
            placement.besideSlot.emplace(photo.angle(), photo);
        } else {
            placement.remaining.push_back(photo);
        }
    }
    return placement;
}

std::vector<PhotoAngle> comparisonAngles(const std::vector<Photo>& issuePhotos,
                                         const std::vector<Photo>& returnPhotos)
{
    std::vector<PhotoAngle> angles;
    // Appends angles not yet listed; the linear search is used because the order of first
    // appearance must survive, which a sorted set would lose.
    auto add = [&angles](const std::vector<Photo>& photos) {
        for (const Photo& photo : photos) {
            if (std::find(angles.begin(), angles.end(), photo.angle()) == angles.end()) {
                angles.push_back(photo.angle());
            }
        }
    };
    // The handover must come first. Handover photos left, front, left and return photos front,
    // odometer give left, front, odometer.
    add(issuePhotos);
    add(returnPhotos);
    return angles;
}

}  // namespace welmora::protocols
