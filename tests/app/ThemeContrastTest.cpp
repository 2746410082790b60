// The contrast of the theme's colour pairs, by the relative luminance of
// sRGB colours: text at least 4.5:1 against what it stands on, the edges and
// fills of controls at least 3:1. Besides the palette itself, a few widgets
// that paint with colours of their own are checked as they are drawn.

#include "shell/NavigationItem.h"
#include "shell/NavigationSidebar.h"
#include "support/PaintedText.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QImage>
#include <QStyleOptionButton>
#include <QTest>

#include <cmath>

using namespace welmora;
namespace c = views::theme::colors;

namespace {

// Undoes the sRGB encoding of one channel, given as 0 to 1: linear near black, a power curve above
// 0.04045. For 0x76, 118 / 255 = 0.463 and ((0.463 + 0.055) / 1.055) ^ 2.4 is about 0.181.
double channel(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so white comes to 1, black to 0 and a grey to the linear value of its
// channel. Alpha is not looked at: a translucent colour has to go through over() first.
double luminance(const QColor& colour)
{
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// The order of the arguments does not matter, since the lighter colour always goes on top of the
// fraction. The 0.05 keeps the divisor above zero and bounds the result: 1.05 / 0.05 = 21 for
// white and black, 1 for equal colours.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` painted with its alpha over the opaque `under`.
QColor over(const QColor& top, const QColor& under)
{
    // Mixes the encoded channels, not the linear ones, as ordinary painting does: white at alpha
    // 0.5 over black gives 0.5 per channel. The alpha of `under` is ignored and the result is
    // opaque.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
                            float(top.greenF() * a + under.greenF() * (1 - a)),
                            float(top.blueF() * a + under.blueF() * (1 - a)));
}

TEST(ThemeContrast, TheRatioFollowsTheRelativeLuminance)
{
    EXPECT_NEAR(contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrast(Qt::white, Qt::white), 1.0, 1e-9);
    // #767676 is the lightest grey that keeps 4.5:1 on white.
    EXPECT_NEAR(contrast(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
    // At alpha 0 the white vanishes and black stands on black; if over() lost the alpha, the ratio
    // would be 21.
    EXPECT_NEAR(contrast(over(QColor(255, 255, 255, 0), Qt::black), Qt::black), 1.0, 1e-9);
}

struct Pair {
    const char* use;
    QColor foreground;
    QColor background;
};

TEST(ThemeContrast, TextStandsOutFromEveryBackgroundItIsWrittenOn)
{
    // The eight text colours are crossed with these three backgrounds, 24 checks, so a colour
    // added to either list is checked against the whole other list.
    const std::pair<const char*, QColor> plainBackgrounds[] = {
        {"background", c::background}, {"surface", c::surface}, {"card", c::card}};
    const std::pair<const char*, QColor> texts[] = {{"text", c::text},
                                                    {"textSecondary", c::textSecondary},
                                                    {"textMuted", c::textMuted},
                                                    {"accent", c::accent},
                                                    {"accentBlue", c::accentBlue},
                                                    {"error", c::error},
                                                    {"success", c::success},
                                                    {"warning", c::warning}};
    for (const auto& [textName, textColour] : texts) {
        for (const auto& [backName, backColour] : plainBackgrounds) {
            EXPECT_GE(contrast(textColour, backColour), 4.5) << textName << " on " << backName;
        }
    }
    // Colours tied to a certain container are listed pair by pair, because crossing them would
    // demand combinations this table does not ask for, such as the success colour on the error
    // box.
    const Pair pairs[] = {
        // Filled and tonal buttons, selections.
        {"label of a filled button", c::onAccent, c::accentFill},
        {"label of a delete button", c::onAccent, c::errorFill},
        {"label of a tonal button", c::accent, c::accentContainer},
        {"muted text in a tonal box", c::textMuted, c::accentContainer},
        // Status pills and boxes: the tone's colour on its container.
        {"success pill", c::success, c::successContainer},
        {"warning pill", c::warning, c::warningContainer},
        {"error box", c::error, c::dangerContainer},
        {"text in an error box", c::text, c::dangerContainer},
        {"muted text in a warning box", c::textMuted, c::warningContainer},
        {"muted text in a success box", c::textMuted, c::successContainer},
        // The sidebar.
        {"sidebar entry", c::sidebarMuted, c::sidebar},
        {"selected sidebar entry", c::sidebarSelectedText, c::sidebarItem},
        {"muted text on a sidebar entry", c::textMuted, c::sidebarItem},
    };
    for (const Pair& pair : pairs) {
        EXPECT_GE(contrast(pair.foreground, pair.background), 4.5) << pair.use;
    }
}

TEST(ThemeContrast, ControlsStandOutFromWhatTheyStandOn)
{
    const std::pair<const char*, QColor> backgrounds[] = {
        {"background", c::background}, {"surface", c::surface}, {"card", c::card}};
    const std::pair<const char*, QColor> controls[] = {
        {"edge of a field, outlined button or check box", c::outlineBorder},
        {"filled button and checked box", c::accentFill},
        {"focus ring", c::accent},
        {"delete button", c::errorFill},
        {"error edge of a field", c::error}};
    for (const auto& [controlName, controlColour] : controls) {
        for (const auto& [backName, backColour] : backgrounds) {
            EXPECT_GE(contrast(controlColour, backColour), 3.0)
                << controlName << " on " << backName;
        }
    }
    // A check mark stands on a fill, not on the page, so it is measured against that fill and kept
    // out of the crossing above.
    EXPECT_GE(contrast(c::onAccent, c::accentFill), 3.0) << "check mark";
    EXPECT_GE(contrast(c::background, c::success), 3.0) << "check of a done wizard step";
}

class ThemedWidgetContrast : public ::testing::Test {
protected:
    // Runs once, before the first test of the fixture, and themes the application object itself,
    // so a QApplication must already exist. The fixture undoes nothing afterwards.
    static void SetUpTestSuite() { views::buildAppTheme(*qApp); }
};

// The highest contrast of any pixel of `area` in `image` against `against`:
// what the eye has to find the shape by.
double strongestContrast(const QImage& image, const QRect& area, const QColor& against)
{
    // 1 is the lowest ratio contrast() can give, and so also the answer for an empty area.
    double best = 1;
    // QRect's bottom() and right() are the last row and column inside it, hence <=; with < an edge
    // one pixel wide could be missed.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            best = std::max(best, contrast(image.pixelColor(x, y), against));
        }
    }
    return best;
}

TEST_F(ThemedWidgetContrast, ACheckBoxOnACardShowsItsEdgeAndItsCheck)
{
    QWidget card;
    card.setObjectName(QStringLiteral("card"));
    // The #card selector ties the style to this one widget; a bare declaration would pass on to
    // the check box and change what is being measured.
    card.setStyleSheet(QStringLiteral("#card { background-color: %1; }").arg(c::card.name()));
    card.setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(&card);
    auto* box = new QCheckBox(QStringLiteral("Potwierdzam stan pojazdu"));
    row->addWidget(box);
    card.resize(320, 48);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));

    // The style places the indicator from the widget's current size and state, so this has to
    // follow the showing of the window. The rectangle is in the check box's own coordinates, which
    // are those of the grabbed image.
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    ASSERT_TRUE(indicator.isValid());
    const QImage unchecked = box->grab().toImage();
    EXPECT_GE(strongestContrast(unchecked, indicator, c::card), 3.0) << "unchecked edge";

    box->setChecked(true);
    const QImage checked = box->grab().toImage();
    // Two pixels in from the left, at half height, is taken as the fill: inside the edge and to
    // the side of the check mark.
    const QColor fill = checked.pixelColor(indicator.left() + 2, indicator.center().y());
    EXPECT_GE(contrast(fill, c::card), 3.0) << "checked fill";
    // The rim of two pixels is cut off so that the edge or the card cannot pass for the check
    // mark; 18 x 18 would leave 14 x 14.
    EXPECT_GE(strongestContrast(checked, indicator.adjusted(2, 2, -2, -2), fill), 3.0)
        << "check mark";
}

TEST_F(ThemedWidgetContrast, EveryTextOfTheSidebarIsReadable)
{
    shell::NavigationSidebar sidebar(shell::navigationEntries(), 0, [](int) {});
    sidebar.resize(shell::NavigationSidebar::kWidth, 700);
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    // findChildren() returns descendants only, at any depth, so the sidebar itself is put in
    // first.
    std::vector<QWidget*> widgets{&sidebar};
    for (QWidget* child : sidebar.findChildren<QWidget*>()) {
        widgets.push_back(child);
    }
    int texts = 0;
    for (QWidget* w : widgets) {
        test::TextRecordingDevice device(w->size());
        // Without DrawChildren a widget paints only itself; otherwise a label's text would be
        // recorded again for each of its ancestors and counted more than once.
        w->render(&device, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        for (const test::PaintedText& painted : device.texts()) {
            ++texts;
            // The selected entry stands on its own box; every other text on the sidebar.
            for (const QColor& under : {c::sidebar, c::sidebarItem}) {
                // Both backgrounds are demanded of each text, whichever it stands on. Translucent
                // text is first blended with the background, as its bare colour would overstate
                // the contrast.
                EXPECT_GE(contrast(over(painted.color, under), under), 4.5)
                    << painted.text.toStdString() << " in "
                    << painted.color.name(QColor::HexArgb).toStdString();
            }
        }
    }
    // Keeps the test from passing on a sidebar that recorded no text, when the loop above would
    // check nothing.
    EXPECT_GT(texts, 3);
}

}  // namespace
