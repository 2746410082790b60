/*
 * Checks the labels of the photo angles, the progress towards the recommended set, the placing of
 * handover photos beside their slots and the order of comparison rows. The tests build their
 * photos with a helper that numbers them, and the placement test compares those ids to tell two
 * photos of one angle apart. Throughout, the angle "other" is a detail that fills no recommended
 * slot.
 */
#include "protocols/core/PhotoAngles.h"
#include "store/records/Companions.h"
#include "support/RecordFactory.h"

#include <gtest/gtest.h>

using namespace welmora::protocols;
using welmora::store::Photo;
using welmora::store::PhotoAngle;

namespace {

// Shared by all tests in the process, so ids do not repeat between them. It also serves as the
// seconds of the timestamp: one pass makes 44 photos, which fits within a minute, and added cases
// must keep it below 60.
int serial = 0;

Photo photo(PhotoAngle angle)
{
    // The time is taken before the counter moves and the id after it, so the first photo has
    // second 0 and id f1.
    const auto t = welmora::store::DateTime::utcTime(2026, 3, 14, 10, 0, serial);
    const QString id = QStringLiteral("f%1").arg(++serial);
    auto values = welmora::store::PhotosCompanion::insert(
        id, t, t, QStringLiteral("p1"), QStringLiteral("/x/") + id + ".jpg", QString(64, 'a'), t);
    values.setAngle(angle).setSource(welmora::store::PhotoSource::imported);
    return welmora::test::recordOf<Photo>(values);
}

std::vector<QString> ids(const std::vector<Photo>& photos)
{
    std::vector<QString> out;
    for (const Photo& p : photos) {
        out.push_back(p.id());
    }
    return out;
}

}  // namespace

TEST(PhotoAngles, LabelsAndTheTenRecommendedAngles)
{
    const std::vector<std::pair<PhotoAngle, QString>> table{
        {PhotoAngle::front, "Przód"},      {PhotoAngle::frontLeft, "Lewy przód"},
        {PhotoAngle::left, "Lewy bok"},    {PhotoAngle::rearLeft, "Lewy tył"},
        {PhotoAngle::rear, "Tył"},         {PhotoAngle::rearRight, "Prawy tył"},
        {PhotoAngle::right, "Prawy bok"},  {PhotoAngle::frontRight, "Prawy przód"},
        {PhotoAngle::interior, "Wnętrze"}, {PhotoAngle::odometer, "Licznik"},
        {PhotoAngle::other, "Inne"},
    };
    for (const auto& [angle, label] : table) {
        EXPECT_EQ(photoAngleLabel(angle), label);
    }
    EXPECT_EQ(kRecommendedAngles.size(), 10u);
    // Together with the size check, this makes sure that "other" does not take up one of the ten
    // places.
    EXPECT_EQ(std::count(kRecommendedAngles.begin(), kRecommendedAngles.end(), PhotoAngle::other),
              0);
}

TEST(PhotoAngles, CoveredAnglesExtrasAndThePill)
{
    // The first photo of a recommended angle covers it, and whatever is left is extra. Two fronts
    // and a detail give 1 covered and 2 extra, so the two numbers add up to the photos given.
    struct Case {
        const char* name;
        std::vector<PhotoAngle> angles;
        int covered;
        int extra;
    };
    // Taken from the constant itself, so the complete case follows the recommended set. Doubling
    // it must leave covered at 10 and put the second ten into extra.
    std::vector<PhotoAngle> all(kRecommendedAngles.begin(), kRecommendedAngles.end());
    std::vector<PhotoAngle> allTwice = all;
    allTwice.insert(allTwice.end(), all.begin(), all.end());
    const Case cases[] = {
        {"none", {}, 0, 0},
        {"two fronts and a detail",
         {PhotoAngle::front, PhotoAngle::front, PhotoAngle::other},
         1,
         2},
        {"details only", {PhotoAngle::other, PhotoAngle::other}, 0, 2},
        {"all ten", all, 10, 0},
        {"all ten twice", allTwice, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Photo> photos;
        for (PhotoAngle angle : c.angles) {
            photos.push_back(photo(angle));
        }
        const ShotProgress progress = shotProgress(photos);
        EXPECT_EQ(progress.covered, c.covered);
        EXPECT_EQ(progress.total, 10);
        EXPECT_EQ(progress.extra, c.extra);
        EXPECT_EQ(progress.isComplete(), c.covered == 10);
        // Extras do not raise the fraction: one covered angle is 0.1 however many photos there
        // are.
        EXPECT_DOUBLE_EQ(progress.fraction(), c.covered / 10.0);
    }
    // With a total of 0 there is nothing to divide by, and the progress counts as full.
    ShotProgress nothingToCover;
    nothingToCover.total = 0;
    EXPECT_EQ(nothingToCover.fraction(), 1.0);
}

TEST(PhotoAngles, TheFirstHandoverPhotoOfAnAngleStandsBesideItsSlotTheRestAreListed)
{
    // The two left photos differ in id alone, which shows that the earlier one in the list gets
    // the slot.
    const Photo left1 = photo(PhotoAngle::left);
    const Photo detail = photo(PhotoAngle::other);
    const Photo left2 = photo(PhotoAngle::left);
    const Photo front = photo(PhotoAngle::front);
    const IssuePhotoPlacement placement = placeIssuePhotos({left1, detail, left2, front});
    ASSERT_EQ(placement.besideSlot.size(), 2u);
    EXPECT_EQ(placement.besideSlot.at(PhotoAngle::left).id(), left1.id());
    EXPECT_EQ(placement.besideSlot.at(PhotoAngle::front).id(), front.id());
    EXPECT_FALSE(placement.besideSlot.contains(PhotoAngle::other));
    // The detail has no slot and left2 finds its slot taken; both stay in the order in which they
    // were passed.
    EXPECT_EQ(ids(placement.remaining), (std::vector<QString>{detail.id(), left2.id()}));
    EXPECT_TRUE(placeIssuePhotos({}).remaining.empty());
}

TEST(PhotoAngles, ComparisonRowsFollowFirstAppearanceIssueFirst)
{
    // Rear appears twice but gets one row. The return's front already has a row from the issue, so
    // it adds only interior, at the end.
    const std::vector<Photo> issue{photo(PhotoAngle::rear), photo(PhotoAngle::front),
                                   photo(PhotoAngle::rear)};
    const std::vector<Photo> back{photo(PhotoAngle::front), photo(PhotoAngle::interior)};
    EXPECT_EQ(comparisonAngles(issue, back),
              (std::vector<PhotoAngle>{PhotoAngle::rear, PhotoAngle::front, PhotoAngle::interior}));
    // Without issue photos, the order of the return photos decides.
    EXPECT_EQ(comparisonAngles({}, back),
              (std::vector<PhotoAngle>{PhotoAngle::front, PhotoAngle::interior}));
    EXPECT_TRUE(comparisonAngles({}, {}).empty());
}
