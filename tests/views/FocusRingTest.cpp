#include "views/theme/FocusRing.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/SurfaceCard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace welmora::views;

namespace {

// Two buttons side by side in a shown window: the smallest place where a
// ring left by a click would show.
class FocusRingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { buildAppTheme(*qApp); }

    void SetUp() override
    {
        auto* row = new QHBoxLayout(&window);
        first = new QPushButton(QStringLiteral("Nowy pojazd"));
        second = new QPushButton(QStringLiteral("Dalej"));
        third = new QPushButton(QStringLiteral("Zapisz korektę"));
        theme::setVariant(second, "filled");
        row->addWidget(first);
        row->addWidget(second);
        row->addWidget(third);
        window.resize(520, 80);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // The colour of the outlined button's top border, as drawn.
    static QColor topBorder(QPushButton* button)
    {
        const QImage image = button->grab().toImage();
        return image.pixelColor(image.width() / 2, 0);
    }

    static void save(QWidget* widget, const QString& name)
    {
        const QString folder = qEnvironmentVariable("WELMORA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
    }

    QWidget window;
    QPushButton* first = nullptr;
    QPushButton* second = nullptr;
    QPushButton* third = nullptr;
};

}  // namespace

TEST_F(FocusRingTest, AClickLeavesNoRingAndTheKeyboardShowsOne)
{
    const QColor accent = theme::colors::accent;
    QTest::mouseClick(first, Qt::LeftButton);
    ASSERT_TRUE(first->hasFocus());
    EXPECT_FALSE(showsFocusRing(first));
    EXPECT_NE(topBorder(first), accent);
    save(&window, "focus-after-click");

    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_TRUE(showsFocusRing(second));
    QTest::keyClick(second, Qt::Key_Backtab);
    ASSERT_TRUE(first->hasFocus());
    EXPECT_TRUE(showsFocusRing(first));
    EXPECT_EQ(topBorder(first), accent);
    save(&window, "focus-after-tab");

    // Clicked again: the ring goes, though the focus stays where it was.
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_FALSE(showsFocusRing(first));
    EXPECT_NE(topBorder(first), accent);
}

TEST_F(FocusRingTest, AFocusMoveFollowsWhatTheUserDidLast)
{
    struct Case {
        const char* what;
        bool keyFirst;  // a key press before the move, else a click
        Qt::FocusReason reason;
        bool ring;
    };
    const Case cases[] = {
        // A dialog closed, a page shown: set by the program.
        {"after a key", true, Qt::OtherFocusReason, true},
        {"after a click", false, Qt::OtherFocusReason, false},
        {"window activated after a key", true, Qt::ActiveWindowFocusReason, true},
        // The toolkit moves the focus on "by Tab" when the focused widget
        // hides, here after the click that hid it.
        {"tab move after a click", false, Qt::TabFocusReason, false},
        {"tab move after a key", true, Qt::TabFocusReason, true},
        {"shortcut", true, Qt::ShortcutFocusReason, true},
    };
    for (const Case& c : cases) {
        third->setFocus(Qt::MouseFocusReason);
        if (c.keyFirst) {
            QTest::keyClick(third, Qt::Key_Shift);
        } else {
            QTest::mouseClick(third, Qt::LeftButton);
        }
        second->setFocus(c.reason);
        ASSERT_TRUE(second->hasFocus()) << c.what;
        EXPECT_EQ(showsFocusRing(second), c.ring) << c.what;
    }

    // A focused button hidden after a click: the next one gets no ring.
    QTest::mouseClick(first, Qt::LeftButton);
    first->hide();
    ASSERT_TRUE(second->hasFocus());
    EXPECT_FALSE(showsFocusRing(second));
}

TEST_F(FocusRingTest, ATappableCardTakesTabButNotAClickAndShowsItsRingOnlyForTheKeyboard)
{
    int taps = 0;
    auto* card = new SurfaceCard(new QLabel(QStringLiteral("WYD/2026/0001")), 12);
    auto* tappable = new TappableCard(card, [&] { ++taps; });
    window.layout()->addWidget(tappable);
    tappable->show();
    window.layout()->activate();
    QTest::mouseClick(tappable, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(tappable->hasFocus());
    EXPECT_FALSE(tappable->isFocused());

    QTest::mouseClick(third, Qt::LeftButton);
    QTest::keyClick(third, Qt::Key_Tab);
    ASSERT_TRUE(tappable->hasFocus());
    EXPECT_TRUE(tappable->isFocused());
    QTest::keyClick(tappable, Qt::Key_Space);
    QTest::keyClick(tappable, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(taps, 3);
    // Modified keys belong to shortcuts, not to the card.
    QTest::keyClick(tappable, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(taps, 3);
}
