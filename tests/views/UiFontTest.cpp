#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/UiFont.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>

using namespace welmora::views;

namespace {

class UiFontTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        theme::useUiFamily(theme::bundledUiFamily());
        buildAppTheme(*qApp);
    }
};

// What the system may answer for its default font, and the family the
// program then draws in: the answer itself only when it is a proportional
// font with the Polish letters.
TEST_F(UiFontTest, TheSystemFontIsTakenOnlyWhenItIsProportionalAndHasThePolishLetters)
{
    const QString bundled = theme::bundledUiFamily();
    ASSERT_EQ(bundled, QStringLiteral("Liberation Sans"));
    struct Case {
        QString answered;
        QString drawnIn;
    };
    const Case cases[] = {
        {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("Liberation Sans"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Liberation Mono"), bundled},
        {QStringLiteral("DejaVu Sans Mono"), bundled},
        // A symbol font: the icon glyphs, no letters.
        {icons::fontFamily(), bundled},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(QFontDatabase::hasFamily(c.answered)) << c.answered.toStdString();
        EXPECT_EQ(theme::chooseUiFamily(QFont(c.answered)), c.drawnIn) << c.answered.toStdString();
    }
}

// The theme built over a monospaced system answer draws every role in the
// bundled face, proportional, with the heavier weights as its bold.
TEST_F(UiFontTest, TheThemeOverAMonospacedAnswerDrawsInTheBundledFace)
{
    theme::useUiFamily(theme::chooseUiFamily(QFont(QStringLiteral("Liberation Mono"))));
    buildAppTheme(*qApp);

    const QFontInfo body(QApplication::font());
    EXPECT_EQ(body.family(), QStringLiteral("Liberation Sans"));
    EXPECT_FALSE(body.fixedPitch());
    QLabel label(QStringLiteral("Zażółć gęślą jaźń"));
    EXPECT_EQ(QFontInfo(label.font()).family(), QStringLiteral("Liberation Sans"));

    for (const auto role : {theme::TextRole::titleMedium, theme::TextRole::labelLarge,
                            theme::TextRole::dialogTitle}) {
        const QFont heavy = theme::font(role);
        EXPECT_EQ(heavy.weight(), QFont::Bold) << int(role);
        EXPECT_EQ(QFontInfo(heavy).family(), QStringLiteral("Liberation Sans")) << int(role);
    }
    EXPECT_EQ(theme::font(theme::TextRole::bodyMedium).weight(), QFont::Normal);
}

// A proportional system font is drawn as it is, the bold roles included.
TEST_F(UiFontTest, TheThemeOverAProportionalAnswerDrawsInThatFont)
{
    theme::useUiFamily(theme::chooseUiFamily(QFont(QStringLiteral("DejaVu Sans"))));
    buildAppTheme(*qApp);

    EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(QFontInfo(theme::font(theme::TextRole::headlineSmall)).family(),
              QStringLiteral("DejaVu Sans"));
}

}  // namespace
