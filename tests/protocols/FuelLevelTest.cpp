/*
 * Checks the fuel rules that need no widget: a stored text read as a fraction, a fraction brought
 * to the nearest of five steps, the caption, tone and pill text for it, and the shape of the dial.
 * The geometry turns a fraction into a point and a point back into a fraction, and a pointer
 * position ends as one of the stored texts. The tables sit on and just beside the limits, so a
 * limit moved to its other side fails a row.
 */
#include "protocols/core/FuelLevel.h"

#include <gtest/gtest.h>

#include <QtMath>

#include <cmath>

using namespace welmora::protocols;
using welmora::store::StatusTone;

TEST(FuelLevel, OnlyTheFiveStoredTextsHaveAFractionTrimmedAndCaseExact)
{
    // Outer white space is ignored but nothing is interpreted: "2/4" equals a half and still has
    // no fraction.
    const std::vector<std::pair<QString, std::optional<double>>> table{
        {"Pusty", 0.0},
        {"1/4", 0.25},
        {" 1/2 ", 0.5},
        {"\t3/4\n", 0.75},
        {"Pełny", 1.0},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"pełny", std::nullopt},
        {"2/4", std::nullopt},
        {"50%", std::nullopt},
        {"Pełny bak", std::nullopt},
    };
    for (const auto& [text, fraction] : table) {
        EXPECT_EQ(fuelLevelFraction(text), fraction) << text.toStdString();
    }
}

TEST(FuelLevel, TheNearestStepPrefersTheLowerOneOnATie)
{
    // The midpoints 0.125, 0.375, 0.625 and 0.875 are exact in binary, so they are true ties.
    // Ordinary rounding of 0.125 * 4 would give step 1, where 0 is wanted.
    const std::vector<std::pair<double, int>> table{
        {0.0, 0},   {0.125, 0}, {0.1251, 1}, {0.375, 1}, {0.5, 2},
        {0.625, 2}, {0.87, 3},  {0.875, 3},  {0.9, 4},   {1.0, 4},
    };
    for (const auto& [fraction, step] : table) {
        EXPECT_EQ(nearestFuelStep(fraction), step) << fraction;
    }
}

TEST(FuelLevel, CaptionToneAndPillFollowTheLevel)
{
    struct Case {
        QString text;
        QString caption;
        StatusTone tone;
        QString pill;
    };
    const Case cases[] = {
        {"Pusty", "PUSTY", StatusTone::danger, "0% · Pusty"},
        {"1/4", "1/4 BAKU", StatusTone::danger, "25% · 1/4"},
        {" 1/2", "1/2 BAKU", StatusTone::warning, "50% · 1/2"},
        {"3/4", "3/4 BAKU", StatusTone::success, "75% · 3/4"},
        {"Pełny", "PEŁNY", StatusTone::success, "100% · Pełny"},
    };
    for (const Case& c : cases) {
        // Dereferenced unchecked, so a row added here needs a text that is a known level.
        const double f = *fuelLevelFraction(c.text);
        EXPECT_EQ(fuelGaugeCaption(f), c.caption);
        EXPECT_EQ(fuelLevelTone(f), c.tone);
        // Receives the text with its spaces, as in " 1/2", and has to trim it itself.
        EXPECT_EQ(fuelLevelPillText(f, c.text), c.pill);
    }
    // The tone's bands meet at a third and two thirds.
    EXPECT_EQ(fuelLevelTone(1.0 / 3.0), StatusTone::warning);
    // Each band includes its lower limit: just under two thirds is still a warning, two thirds is
    // a success.
    EXPECT_EQ(fuelLevelTone(2.0 / 3.0 - 1e-9), StatusTone::warning);
    EXPECT_EQ(fuelLevelTone(2.0 / 3.0), StatusTone::success);
}

TEST(FuelGaugeGeometry, TheDialIsLimitedInSizeAndCentred)
{
    struct Case {
        double width;
        double halfChord;
    };
    // Half of the width less 24, so 105 gives 40.5 and 400 gives 188. The limits of 40 and 250 are
    // reached exactly at 104 and 524.
    const Case cases[] = {{50, 40}, {104, 40}, {105, 40.5}, {400, 188}, {524, 250}, {1000, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const FuelGaugeGeometry g(c.width);
        // The arc reaches 46 degrees to each side of the vertical, so half its chord is the radius
        // times the sine of that angle.
        const double alpha = qDegreesToRadians(46.0);
        EXPECT_DOUBLE_EQ(g.halfChord, c.halfChord);
        EXPECT_NEAR(g.radius, c.halfChord / std::sin(alpha), 1e-9);
        EXPECT_NEAR(g.sagitta, (1 - std::cos(alpha)) * g.radius, 1e-9);
        EXPECT_DOUBLE_EQ(g.centre.x(), c.width / 2);
        // For a width of 400 the radius is about 261, which puts the centre near 277, far below
        // the widget's height of about 120.
        EXPECT_NEAR(g.centre.y(), g.radius + 16, 1e-9);
        EXPECT_NEAR(g.endY, g.sagitta + 16, 1e-9);
        EXPECT_NEAR(g.height, g.endY + 24, 1e-9);
        // Both ends lie on the end line, half a chord from the middle; the top is 16 down.
        const QPointF left = g.pointAt(0, g.radius);
        const QPointF right = g.pointAt(1, g.radius);
        const QPointF top = g.pointAt(0.5, g.radius);
        EXPECT_NEAR(left.x(), c.width / 2 - c.halfChord, 1e-9);
        EXPECT_NEAR(left.y(), g.endY, 1e-9);
        EXPECT_NEAR(right.x(), c.width / 2 + c.halfChord, 1e-9);
        EXPECT_NEAR(right.y(), g.endY, 1e-9);
        EXPECT_NEAR(top.x(), c.width / 2, 1e-9);
        EXPECT_NEAR(top.y(), 16, 1e-9);
    }
}

TEST(FuelGaugeGeometry, PointerPositionsSetTheNearestQuarter)
{
    const FuelGaugeGeometry g(400);
    struct Case {
        QPointF pos;
        QString level;
    };
    // Only the direction from the centre counts, so points 30 inside or 10 outside the arc still
    // give a level. 0.12 and 0.13 lie on either side of the tie at 0.125, and directions beyond an
    // end are held at that end.
    const Case cases[] = {
        {g.pointAt(0, g.radius), "Pusty"},
        {g.pointAt(0.25, g.radius), "1/4"},
        {g.pointAt(0.5, g.radius), "1/2"},
        {g.pointAt(0.75, g.radius), "3/4"},
        {g.pointAt(1, g.radius), "Pełny"},
        {g.pointAt(0.12, g.radius - 30), "Pusty"},
        {g.pointAt(0.13, g.radius + 10), "1/4"},
        {g.pointAt(0.62, g.radius), "1/2"},
        {g.pointAt(0.63, g.radius), "3/4"},
        {QPointF(0, g.height), "Pusty"},  // left of the arc's left end
        {QPointF(0, 0), "Pusty"},
        {QPointF(400, 0), "Pełny"},  // right of the right end
        {QPointF(400, g.height), "Pełny"},
        {QPointF(200, g.height), "1/2"},  // straight below the top, above the centre
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1,%2").arg(c.pos.x()).arg(c.pos.y()).toStdString());
        EXPECT_EQ(fuelLevelAtPointer(g, c.pos), c.level);
    }
    // Unrounded on purpose: fractionAt() undoes pointAt(), and snapping to a quarter comes only
    // afterwards.
    EXPECT_NEAR(g.fractionAt(g.pointAt(0.3, g.radius)), 0.3, 1e-9);
}
