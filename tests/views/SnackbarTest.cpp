/*
 * Shows messages in a real window and checks the card that carries them: its text, its place, its
 * width and when it goes. The message is read back through Snackbar::currentText, while the
 * geometry is read from widgets found by their object names, so those names are part of what the
 * tests rely on. Each test builds its own window and shows it before the first message.
 */
#include "support/Await.h"
#include "views/navigation/Snackbar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

using namespace welmora::views;
using welmora::test::waitUntil;

TEST(Snackbar, NewMessageReplacesTheShownOneAndGoesAfterItsTime)
{
    QWidget window;
    window.resize(800, 500);
    auto* page = new QLabel(QStringLiteral("Klienci"), &window);
    window.show();

    Snackbar::show(page, QStringLiteral("Zapisano klienta"));
    EXPECT_EQ(Snackbar::currentText(&window), QStringLiteral("Zapisano klienta"));
    // The short time of 80 lets the wait below end well inside its limit of 3000.
    Snackbar::show(page, QStringLiteral("Skopiowano do schowka"), 80);
    EXPECT_EQ(Snackbar::currentText(page), QStringLiteral("Skopiowano do schowka"));

    // The message was shown from the label, yet the card has to be a direct child of the window.
    auto* card = window.findChild<QWidget*>(QStringLiteral("snackbar"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    // It floats at the bottom of the window, inside its edges.
    EXPECT_LE(card->geometry().bottom(), window.height());
    EXPECT_GT(card->geometry().top(), window.height() / 2);
    EXPECT_TRUE(window.rect().contains(card->geometry()));

    EXPECT_TRUE(waitUntil([&] { return Snackbar::currentText(&window).isEmpty(); }, 3000));
    // The replaced message does not come back when its own time would have run out.
    EXPECT_TRUE(Snackbar::currentText(&window).isEmpty());
}

TEST(Snackbar, FollowsTheWindowWhenItIsResized)
{
    QWidget window;
    window.resize(800, 500);
    window.show();
    Snackbar::show(&window, QStringLiteral("Kopia zapasowa gotowa"));
    auto* card = window.findChild<QWidget*>(QStringLiteral("snackbar"));
    // No events are processed between this resize and the checks, so the card has to move during
    // the resize itself. At the old height of 500 its top could not be below 600.
    window.resize(600, 700);
    EXPECT_NEAR(card->geometry().center().x(), 300, 1);
    EXPECT_GT(card->geometry().top(), 600);
}

TEST(Snackbar, IsAsWideAsItsTextAndWrapsOnlyWhatIsLongerThanTheWidestCard)
{
    QWidget window;
    window.resize(1100, 680);
    window.show();
    Snackbar::show(&window, QStringLiteral("Zapisano"));
    auto* card = window.findChild<QWidget*>(QStringLiteral("snackbar"));
    auto* text = card->findChild<QLabel*>(QStringLiteral("snackbarText"));
    // The font's line height is the measure for one line of text; the 2 pixels added below are
    // slack.
    const int oneLine = text->fontMetrics().height();
    EXPECT_LT(card->width(), 320) << "a short text gets no wide empty box";
    EXPECT_LE(text->height(), oneLine + 2);

    Snackbar::show(&window, QStringLiteral("Nie udało się zapisać zmian w protokole"));
    card = window.findChild<QWidget*>(QStringLiteral("snackbar"));
    text = card->findChild<QLabel*>(QStringLiteral("snackbarText"));
    // The label must be at least as wide as its text unwrapped, or the text would be cut or
    // broken.
    EXPECT_GE(text->width(), text->fontMetrics().horizontalAdvance(text->text()));
    EXPECT_LE(text->height(), oneLine + 2) << "one line of text stays one line";

    Snackbar::show(&window,
                   QStringList(12, QStringLiteral("Nie udało się zapisać zmian.")).join(u' '));
    card = window.findChild<QWidget*>(QStringLiteral("snackbar"));
    EXPECT_LE(card->width(), 640);
    EXPECT_GT(card->height(), 2 * oneLine) << "a long text wraps in the widest card";
}
