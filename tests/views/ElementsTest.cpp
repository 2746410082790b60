/*
 * Exercises the shared widgets one at a time: each is built directly or in a small window, driven
 * with synthetic keys, clicks and events, then read back through its accessors, geometry or
 * painted pixels. The theme is built once before the first test, so sizes, fonts and colours are
 * measured under it. Results that come from a timer or an animation are polled with waitUntil,
 * which takes a condition and a limit in milliseconds; the rest is read straight after the call
 * that causes it.
 */
#include "support/Await.h"
#include "views/navigation/Snackbar.h"
#include "views/theme/Theme.h"
#include "views/widgets/Callout.h"
#include "views/widgets/CopyButton.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/LabelValueRow.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/SearchField.h"
#include "views/widgets/SectionTitle.h"
#include "views/widgets/StaggeredEntrance.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

using namespace welmora::views;
using welmora::test::waitUntil;

namespace {

class Elements : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the tests share one theme and none of them may change it.
    static void SetUpTestSuite() { buildAppTheme(*qApp); }
};

}  // namespace

TEST_F(Elements, StaggeredEntranceDelaysOnlyTheFirstItems)
{
    struct Case {
        int index;
        int cap;
        int delay;
    };
    // The delay grows by 22 ms per index, so 1 gives 22, 2 gives 44 and 13 gives 286. An index
    // equal to or above the cap gives -1, meaning no entrance at all: with a cap of 3, index 2
    // still waits but index 3 does not.
    const Case cases[] = {{0, 14, 0},   {1, 14, 22}, {13, 14, 286}, {14, 14, -1},
                          {40, 14, -1}, {2, 3, 44},  {3, 3, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(StaggeredEntrance::delayFor(c.index, c.cap), c.delay) << c.index << "/" << c.cap;
    }

    // No cap is passed here, and the 286 ms show that the default lets index 13 through. The state
    // is read before the event loop turns, so the timer cannot have fired yet.
    StaggeredEntrance late(13, new QLabel(QStringLiteral("WYD/2026/0013")));
    ASSERT_NE(late.entranceTimer(), nullptr);
    EXPECT_EQ(late.entranceTimer()->interval(), 286);
    EXPECT_TRUE(late.entranceTimer()->isActive());
    EXPECT_FALSE(late.isEntered());

    // Index 14 is the first one past the default cap, so the item counts as entered from its
    // construction.
    StaggeredEntrance capped(14, new QLabel(QStringLiteral("WYD/2026/0014")));
    EXPECT_TRUE(capped.isEntered());
    EXPECT_EQ(capped.entranceTimer(), nullptr);
    EXPECT_EQ(capped.child()->graphicsEffect(), nullptr);  // drawn as is, no fade

    // Index 0 waits no time, but still switches on in a later turn of the event loop.
    StaggeredEntrance first(0, new QLabel(QStringLiteral("WYD/2026/0001")));
    EXPECT_FALSE(first.isEntered());
    // Entering and the end of the fade are two moments. The graphics effect is gone only once the
    // fade is over, hence a second wait with a longer limit.
    EXPECT_TRUE(waitUntil([&] { return first.isEntered(); }, 1000));
    EXPECT_TRUE(waitUntil([&] { return first.child()->graphicsEffect() == nullptr; }, 2000));
}

TEST_F(Elements, LabelValueRowShowsDashAndNoCopyForEmptyValues)
{
    struct Case {
        const char* value;
        bool copyable;
        const char* shown;
        bool hasCopy;
    };
    // Blank text counts as empty, so three spaces give the dash and lose the copy button even
    // though copying was asked for. The last case holds markup, which must come out letter by
    // letter.
    const Case cases[] = {
        {"", true, "—", false},
        {"   ", true, "—", false},
        {"600 100 200", true, "600 100 200", true},
        {"600 100 200", false, "600 100 200", false},
        {"<b>Nowak</b>", false, "<b>Nowak</b>", false},
    };
    for (const Case& c : cases) {
        LabelValueRow row(QStringLiteral("Telefon"), QString::fromUtf8(c.value), c.copyable);
        EXPECT_EQ(row.valueLabel()->text(), QString::fromUtf8(c.shown)) << c.value;
        // With automatic text detection a QLabel would render a value such as the bold name above
        // as rich text.
        EXPECT_EQ(row.valueLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(row.copyButton() != nullptr, c.hasCopy) << c.value;
    }
}

TEST_F(Elements, SearchFieldClearReportsEmptyTextOnce)
{
    SearchField field(QStringLiteral("Szukaj klienta"));
    field.show();
    QSignalSpy changes(&field, &SearchField::textChanged);
    // isVisibleTo tells whether the button would show inside the field, whatever the state of the
    // window on the screen.
    EXPECT_FALSE(field.clearButton()->isVisibleTo(&field));

    // One letter is typed alone first, because the button has to appear with the first character
    // and not just after a whole word.
    QTest::keyClicks(field.lineEdit(), QStringLiteral("N"));
    EXPECT_TRUE(field.clearButton()->isVisibleTo(&field));
    QTest::keyClicks(field.lineEdit(), QStringLiteral("owak"));
    // The last signal carries the full text. The earlier ones, sent while typing, are then dropped
    // so that the count below starts from zero.
    EXPECT_EQ(changes.takeLast().at(0).toString(), QStringLiteral("Nowak"));
    changes.clear();

    EXPECT_EQ(field.clearButton()->toolTip(), QStringLiteral("Wyczyść"));
    QTest::mouseClick(field.clearButton(), Qt::LeftButton);
    // Exactly one signal: emptying the line edit and pressing the button must not both report the
    // change.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.at(0).at(0).toString(), QString());
    EXPECT_EQ(field.text(), QString());
    EXPECT_FALSE(field.clearButton()->isVisibleTo(&field));
}

TEST_F(Elements, CopyButtonCopiesAndConfirmsInTheWindow)
{
    QWidget window;
    window.resize(600, 400);
    auto* layout = new QVBoxLayout(&window);
    // The row sits inside a window because the confirmation is looked up on the window, not on the
    // row that was clicked.
    auto* row = new LabelValueRow(QStringLiteral("VIN"), QStringLiteral("WVWZZZ1JZXW000001"), true);
    layout->addWidget(row);
    window.show();
    EXPECT_EQ(row->copyButton()->toolTip(), QStringLiteral("Kopiuj"));
    QTest::mouseClick(row->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("WVWZZZ1JZXW000001"));
    EXPECT_EQ(Snackbar::currentText(&window), QStringLiteral("Skopiowano do schowka"));
}

TEST_F(Elements, ErrorPanelOffersOnlyWhatItWasGiven)
{
    int retries = 0;
    // The callback holds a reference to the counter, which is therefore declared before the panel
    // and outlives it.
    ErrorPanel full(QStringLiteral("Nie udało się wczytać protokołów."),
                    QStringLiteral("SqlException: database is locked"), [&] { ++retries; });
    // An assertion rather than an expectation, since the next lines use the pointer.
    ASSERT_NE(full.detailsToggle(), nullptr);
    EXPECT_EQ(full.detailsToggle()->text(), QStringLiteral("Szczegóły techniczne"));
    EXPECT_FALSE(full.detailsShown());
    full.detailsToggle()->click();
    EXPECT_TRUE(full.detailsShown());
    EXPECT_EQ(full.detailsLabel()->text(), QStringLiteral("SqlException: database is locked"));
    EXPECT_EQ(full.detailsLabel()->textFormat(), Qt::PlainText);
    full.detailsToggle()->click();
    EXPECT_FALSE(full.detailsShown());
    ASSERT_NE(full.retryButton(), nullptr);
    EXPECT_EQ(full.retryButton()->text(), QStringLiteral("Spróbuj ponownie"));
    full.retryButton()->click();
    EXPECT_EQ(retries, 1);

    // Without details and without a callback the two accessors give null instead of a hidden
    // button.
    ErrorPanel bare(QStringLiteral("Nie udało się wczytać dziennika zdarzeń."));
    EXPECT_EQ(bare.detailsToggle(), nullptr);
    EXPECT_EQ(bare.retryButton(), nullptr);
}

TEST_F(Elements, RegistrationPlateShowsCapitalsInBothSizes)
{
    // Spaces at the ends are dropped and the inner one stays: " wx 1234a " becomes "WX 1234A". The
    // compact plate gets the same number, so the widths compared below differ by size alone.
    RegistrationPlateBadge regular(QStringLiteral(" wx 1234a "));
    RegistrationPlateBadge compact(QStringLiteral("wx 1234a"), true);
    EXPECT_EQ(regular.displayText(), QStringLiteral("WX 1234A"));
    EXPECT_EQ(regular.sizeHint().height(), 34);
    EXPECT_EQ(compact.sizeHint().height(), 26);
    EXPECT_GT(regular.sizeHint().width(), compact.sizeHint().width());
    // The band and the padding come first: the number never starts inside them.
    EXPECT_GT(regular.sizeHint().width(), 18 + 20 + 40);
}

TEST_F(Elements, SectionTitlePillStaysAtTheRightEdge)
{
    // A one-letter title and a long one, as the place of the pill must not depend on how much room
    // the title wants.
    for (const char* title : {"A", "Najbliższe rezerwacje w tym tygodniu"}) {
        SectionTitle row(QString::fromUtf8(title),
                         new StatusPill(QStringLiteral("3 dziś"), StatusTone::warning));
        row.resize(420, row.sizeHint().height());
        row.show();
        // QRect::right() is left plus width minus one, so in a row 420 wide a pill touching the
        // edge ends at 419.
        EXPECT_EQ(row.pill()->geometry().right(), row.width() - 1) << title;
        EXPECT_EQ(row.titleLabel()->text(), QString::fromUtf8(title).toUpper());
    }
}

TEST_F(Elements, TappableCardLiftsOnceWhenHoveredAndFocused)
{
    int taps = 0;
    auto* card = new SurfaceCard(new QLabel(QStringLiteral("WYD/2026/0001")), 12);
    TappableCard tappable(card, [&] { ++taps; });
    tappable.resize(300, 80);
    tappable.show();
    // Read after show, once the layout has placed the card. The position is relative to the
    // tappable widget, so moving the window does not affect it.
    const int restingTop = card->geometry().top();

    // Sent straight to the widget, so the hover does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(&tappable, &enter);
    // The focus arrives by the keyboard (the Tab key goes down first), so the
    // ring is wanted whatever an earlier test in this process did with the
    // pointer.
    QTest::keyPress(&tappable, Qt::Key_Tab);
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&tappable, &focusIn);
    EXPECT_TRUE(tappable.isHovered());
    EXPECT_TRUE(tappable.isFocused());
    // The lift is animated, so it is awaited. Hover and focus together give one pixel, from
    // restingTop to restingTop - 1.
    EXPECT_TRUE(waitUntil([&] { return card->geometry().top() == restingTop - 1; }, 2000));
    QTest::qWait(160);  // past the 140 ms transition: still one pixel, not two
    EXPECT_EQ(card->geometry().top(), restingTop - 1);

    // One tap by the Return key and one by the mouse make the two counted below.
    QTest::keyClick(&tappable, Qt::Key_Return);
    QTest::mouseClick(&tappable, Qt::LeftButton, {}, {20, 20});
    EXPECT_EQ(taps, 2);

    // Both the hover and the focus are ended before the offset is expected back at 0.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&tappable, &leave);
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&tappable, &focusOut);
    EXPECT_TRUE(waitUntil([&] { return tappable.liftOffset() == 0; }, 2000));
}

TEST_F(Elements, ElidedLabelCutsALongLabelOnOneLine)
{
    ElidedLabel label(QStringLiteral("Synchronizacja z telefonem i tabletem warsztatu"), 1);
    label.resize(120, label.heightForWidth(120));
    EXPECT_TRUE(label.isElided());
    // With one line allowed, the height must not depend on the width, even where the text is cut.
    EXPECT_EQ(label.heightForWidth(120), label.heightForWidth(2000));
    label.resize(2000, 30);
    EXPECT_FALSE(label.isElided());

    ElidedLabel two(
        QStringLiteral("Bardzo długi tytuł sekcji, który nie mieści się w jednej linii"), 2);
    // At 150 the text wraps, at 2000 it fits on one line, so the narrower label is taller.
    EXPECT_GT(two.heightForWidth(150), two.heightForWidth(2000));
    EXPECT_EQ(two.heightForWidth(60), two.heightForWidth(150));  // never more than two lines
}

// The label keeps the lines it laid out at a width; a new text, font or
// number of lines at that same width is laid out again.
TEST_F(Elements, ElidedLabelLaysOutAgainWhenItsTextFontOrLinesChange)
{
    const QString longText =
        QStringLiteral("Bardzo długi tytuł sekcji, który nie mieści się w jednej linii");
    ElidedLabel label(longText, 2);
    label.resize(150, 40);
    EXPECT_TRUE(label.isElided());
    const int twoLines = label.heightForWidth(150);
    label.setText(QStringLiteral("Zwrot"));
    EXPECT_FALSE(label.isElided());
    EXPECT_LT(label.heightForWidth(150), twoLines);
    label.setText(longText);
    EXPECT_TRUE(label.isElided());
    // Returning to the first text at the same width must give the first height again, which a
    // layout left over from the short text would not.
    EXPECT_EQ(label.heightForWidth(150), twoLines);

    // Twenty lines are more than the text needs at this width, so nothing is cut; one line is too
    // few.
    label.setMaxLines(20);
    EXPECT_FALSE(label.isElided());
    label.setMaxLines(1);
    EXPECT_TRUE(label.isElided());

    ElidedLabel word(QStringLiteral("Zwrot jutro"), 1);
    // The text's width rounded up, plus 8 pixels to spare. If the advance were 60.3, the label
    // would be 69 wide: enough now, but not for about 120 after the font is doubled.
    const int fits = int(std::ceil(QFontMetricsF(word.font()).horizontalAdvance(word.text()))) + 8;
    word.resize(fits, 30);
    EXPECT_FALSE(word.isElided());
    QFont larger = word.font();
    // QFont::pixelSize() is -1 for a font sized in points, so the unit in use has to be found
    // before doubling.
    if (larger.pixelSize() > 0) {
        larger.setPixelSize(larger.pixelSize() * 2);
    } else {
        larger.setPointSizeF(larger.pointSizeF() * 2);
    }
    word.setFont(larger);
    EXPECT_TRUE(word.isElided());
}

TEST_F(Elements, CalloutFillsWithItsToneAndFramesInTheTonesColour)
{
    // How far apart two colours are, channel by channel.
    const auto distance = [](const QColor& a, const QColor& b) {
        // The sum runs from 0 for equal colours to 765 for black against white.
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue());
    };
    Callout callout(StatusTone::info);
    callout.resize(240, 64);
    // The callout starts as info, which is not in this list, so each pass is a real change of
    // tone.
    for (StatusTone tone : {StatusTone::success, StatusTone::warning, StatusTone::danger}) {
        SCOPED_TRACE(static_cast<int>(tone));
        callout.setTone(tone);
        EXPECT_EQ(callout.tone(), tone);
        const ToneColors colours = toneColors(tone);
        const QImage image = callout.grab().toImage();
        // The point (120, 32) is the middle of the 240 by 64 widget, away from the frame.
        EXPECT_EQ(image.pixelColor(120, 32), colours.fill);
        // The top edge leans to the tone's own colour; the corner is cut round.
        EXPECT_LT(distance(image.pixelColor(120, 0), colours.foreground),
                  distance(colours.fill, colours.foreground));
        EXPECT_NE(image.pixelColor(0, 0), colours.fill);
    }
}
