/*
 * Checks the arithmetic that places a car drawing, its damage pins and its number plate, and that
 * the pictures agree with the constants behind it. cardDrawingSize() picks how large a view is
 * drawn, fitDiagram() puts a drawing into an area, and pointFromTap(), pinRect() and plateRect()
 * then convert between pixels and fractions of that drawing. The last two tests load the pictures
 * themselves, so a new picture that no longer matches its aspect ratio, presets or plate box fails
 * here.
 */
#include "protocols/core/DamageGeometry.h"
#include "protocols/core/DamageVocabulary.h"

#include <gtest/gtest.h>

#include <QImage>

using namespace welmora::protocols;
using welmora::store::DamageView;

namespace {

// For fractions and computed sizes. Rectangles in pixels use the looser 1e-3 of expectRect().
constexpr double kEps = 1e-6;

void expectRect(const QRectF& actual, double x, double y, double w, double h)
{
    EXPECT_NEAR(actual.x(), x, 1e-3);
    EXPECT_NEAR(actual.y(), y, 1e-3);
    EXPECT_NEAR(actual.width(), w, 1e-3);
    EXPECT_NEAR(actual.height(), h, 1e-3);
}

}  // namespace

TEST(DamageGeometry, CardDrawingKeepsItsNaturalHeightUnlessTheCardIsTooNarrow)
{
    struct Case {
        DamageView view;
        double available;
        double width;
        double height;
    };
    // A view gets its panel height unless the width that needs is not available; then the width
    // rules and the height follows from the ratio. The top view is 360 high and so 181.2 wide,
    // while the rear view in 100 is only 68.9 high. A negative width gives an empty size, not a
    // negative one.
    const Case cases[] = {
        // The left view at 134 high would be 438.6 wide; in 300 it shrinks.
        {DamageView::left, 300, 300, 300 / 3.2729591836734695},
        {DamageView::left, 1000, 134 * 3.2729591836734695, 134},
        {DamageView::top, 1000, 360 * 0.50332383665717, 360},
        // Exactly the natural width is enough.
        {DamageView::front, 210 * 1.3970315398886828, 210 * 1.3970315398886828, 210},
        {DamageView::rear, 100, 100, 100 / 1.4513457556935818},
        {DamageView::top, -5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available);
        const QSizeF size = cardDrawingSize(damageViewAspectRatio(c.view),
                                            damageViewPanelHeight(c.view), c.available);
        EXPECT_NEAR(size.width(), c.width, kEps);
        EXPECT_NEAR(size.height(), c.height, kEps);
    }
}

TEST(DamageGeometry, FitCentresTheDrawingInTheAreaItIsGiven)
{
    // Width over height is 2, so a width of 300 needs a height of 150. In a height of 250 the
    // spare 100 is split into 50 above and below. In a height of 100 the width drops to 200, which
    // leaves 50 on each side.
    const double r = 2.0;
    // Unbounded: the height follows the width, the area is the drawing.
    DiagramFit fit = fitDiagram(r, 300);
    expectRect(fit.drawing, 0, 0, 300, 150);
    EXPECT_EQ(fit.area, QSizeF(300, 150));
    // Bounded and tall enough: full width, centred vertically.
    fit = fitDiagram(r, 300, 250);
    expectRect(fit.drawing, 0, 50, 300, 150);
    EXPECT_EQ(fit.area, QSizeF(300, 250));
    // Bounded and too low: the height rules, centred horizontally.
    fit = fitDiagram(r, 300, 100);
    expectRect(fit.drawing, 50, 0, 200, 100);
    EXPECT_EQ(fit.area, QSizeF(300, 100));
}

TEST(DamageGeometry, TapsMapToFractionsOfTheDrawingClampedToItsEdges)
{
    // A drawing of 200 x 100 at (50, 0) inside an area 300 x 100.
    const DiagramFit fit = fitDiagram(2.0, 300, 100);
    struct Case {
        QPointF tap;
        double x;
        double y;
    };
    // Each fraction is the distance from the drawing's left or top edge divided by its size, then
    // held between 0 and 1. The tap (10, 40) gives (10 - 50) / 200 = -0.2, so 0, and 40 / 100 =
    // 0.4. The tap (299, -20) gives 1.245 and -0.2, so 1 and 0.
    const Case cases[] = {
        {{150, 50}, 0.5, 0.5},   {{50, 0}, 0, 0},  // exactly on the left and top edge
        {{10, 40}, 0, 0.4},                        // left of the drawing, in the area
        {{250, 100}, 1, 1},                        // the bottom right corner
        {{299, -20}, 1, 0},                        // beyond both
        {{100, 25}, 0.25, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1,%2").arg(c.tap.x()).arg(c.tap.y()).toStdString());
        const QPointF point = pointFromTap(fit, c.tap);
        EXPECT_NEAR(point.x(), c.x, kEps);
        EXPECT_NEAR(point.y(), c.y, kEps);
    }
}

TEST(DamageGeometry, TheLeftViewInThreeHundredPixelsMapsItsMiddleToTheCentre)
{
    const double r = damageViewAspectRatio(DamageView::left);
    const QSizeF size = cardDrawingSize(r, damageViewPanelHeight(DamageView::left), 300);
    EXPECT_NEAR(size.height(), 91.66, 0.01);
    // The area has exactly the size of the drawing, so there is no margin to subtract and 150 of
    // 300 is the middle.
    const DiagramFit fit = fitDiagram(r, size.width(), size.height());
    const QPointF point = pointFromTap(fit, QPointF(150, size.height() / 2));
    EXPECT_NEAR(point.x(), 0.5, kEps);
    EXPECT_NEAR(point.y(), 0.5, kEps);
}

TEST(DamageGeometry, PinsAreCentredOnTheirPointAlsoOnTheEdges)
{
    const DiagramFit fit = fitDiagram(2.0, 300, 100);  // drawing (50, 0, 200, 100)
    // A pin is 26 pixels square and starts 13 before its point: 50 - 13 = 37 and 0 - 13 = -13. It
    // is not pulled back into the area, so a widget that shows it whole needs room around the
    // drawing.
    expectRect(pinRect(fit, 0, 0), 37, -13, 26, 26);
    expectRect(pinRect(fit, 1, 1), 237, 87, 26, 26);
    expectRect(pinRect(fit, 0.5, 0.5), 137, 37, 26, 26);
}

TEST(DamageGeometry, ThePlateBoxExistsOnTheFrontAndTheRearOnly)
{
    const DiagramFit front = fitDiagram(damageViewAspectRatio(DamageView::front), 220);
    const std::optional<QRectF> plate = plateRect(front, DamageView::front);
    ASSERT_TRUE(plate);
    const double h = 220 / damageViewAspectRatio(DamageView::front);
    // Written as centre minus half the size, in fractions of the drawing: (0.499 - 0.2) * 220 puts
    // the left edge at 65.78, and the width is 0.4 * 220 = 88.
    expectRect(*plate, (0.499 - 0.2) * 220, (0.769 - 0.0585) * h, 0.4 * 220, 0.117 * h);

    // The square area leaves about 46.6 pixels above the drawing, so a plate measured from the top
    // of the area instead of the drawing would fail.
    const DiagramFit rear = fitDiagram(damageViewAspectRatio(DamageView::rear), 300, 300);
    const std::optional<QRectF> rearPlate = plateRect(rear, DamageView::rear);
    ASSERT_TRUE(rearPlate);
    EXPECT_NEAR(rearPlate->center().x(), 0.474 * 300, 1e-3);
    EXPECT_NEAR(rearPlate->center().y(), rear.drawing.top() + 0.463 * rear.drawing.height(), 1e-3);

    for (DamageView view : {DamageView::top, DamageView::left, DamageView::right}) {
        EXPECT_FALSE(plateRect(fitDiagram(damageViewAspectRatio(view), 300), view));
    }
}

TEST(DamageGeometry, FitCentredScalesUpAndDownKeepingProportions)
{
    // The scale is the smaller of the two side ratios. Here min(50 / 100, 50 / 20) = 0.5 gives 50
    // x 10, and in the next case min(100 / 10, 40 / 10) = 4 gives 40 x 40.
    expectRect(fitCentred(QSizeF(100, 20), QRectF(0, 0, 50, 50)), 0, 20, 50, 10);
    expectRect(fitCentred(QSizeF(10, 10), QRectF(10, 10, 100, 40)), 40, 10, 40, 40);
    // A size without width gives an empty rectangle in the middle of the bounds.
    expectRect(fitCentred(QSizeF(0, 10), QRectF(0, 0, 10, 10)), 5, 5, 0, 0);
}

TEST(DamageGeometry, EveryDrawingHasTheProportionsItsViewIsLaidOutWith)
{
    for (DamageView view : kDamageViews) {
        SCOPED_TRACE(damageViewAsset(view).toStdString());
        const QImage picture(damageViewAsset(view));
        ASSERT_FALSE(picture.isNull());
        // The tight tolerance ties the constant to the pixel size of the picture: a change of one
        // pixel in its height alone already fails.
        EXPECT_NEAR(double(picture.width()) / picture.height(), damageViewAspectRatio(view), 1e-9);
        EXPECT_TRUE(picture.hasAlphaChannel());
        // Transparent around the car.
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    }
}

TEST(DamageGeometry, EveryPresetAndPlateBoxLiesOnTheCarNotBesideIt)
{
    for (DamageView view : kDamageViews) {
        QImage picture(damageViewAsset(view));
        // Presets are given for the view as it is shown, so a mirrored view has its picture
        // flipped left to right before the pixels are read.
        if (isDamageViewMirrored(view)) {
            picture = picture.mirrored(true, false);
        }
        auto opaqueAt = [&picture](double x, double y) {
            // A fraction of 1 would give an index equal to the width, one past the last pixel, so
            // it is held to the last one.
            const int px = std::min(picture.width() - 1, int(x * picture.width()));
            const int py = std::min(picture.height() - 1, int(y * picture.height()));
            return qAlpha(picture.pixel(px, py)) > 200;
        };
        for (const DamagePreset& preset : damagePresetsForView(view)) {
            EXPECT_TRUE(opaqueAt(preset.x, preset.y)) << preset.note.toStdString();
        }
        // A view without a plate gives an empty optional and is skipped. For the others two
        // opposite corners are probed.
        if (const std::optional<QRectF> box = damageViewPlateBox(view)) {
            EXPECT_TRUE(opaqueAt(box->left(), box->top()));
            EXPECT_TRUE(opaqueAt(box->right(), box->bottom()));
        }
    }
}
