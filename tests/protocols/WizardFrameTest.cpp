/*
 * Drives the protocol wizard and the screens after closing as a user would, with clicks and typed
 * keys inside a hosted navigator, then looks at both the wizard's state and its widgets. Opening a
 * wizard, changing a step and saving finish later on the event loop, so the tests wait with
 * waitUntil() before they look. Timers are fired by hand and the clock is set, which keeps real
 * delays out. The last two tests need no window: they compare single animation frames, computed
 * from a time t, with expected numbers.
 */
#include "protocols/core/ClosingAnimation.h"
#include "protocols/ui/ClosingHandOff.h"
#include "protocols/ui/ClosingSuccessBanner.h"
#include "protocols/ui/ProtocolWizard.h"
#include "protocols/ui/SecuredProtocolScreen.h"
#include "support/Timers.h"
#include "support/Typing.h"
#include "support/WizardFixture.h"
#include "views/async/Spawn.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/StatusPill.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVariantAnimation>

using namespace welmora;
using protocols::ProtocolWizard;
using test::await;
using test::waitUntil;

namespace {

// Steps count from 0 here, while the header shows them from 1. A test opens a wizard first, as the
// other helpers use wizard() without checking for null.
class WizardFrameTest : public test::WizardFixture {
protected:
    void SetUp() override { base = host(new QWidget); }

    // Looked up anew on each call and null until a wizard is in the navigator, which is what
    // openIssue() waits for.
    ProtocolWizard* wizard() const { return navigator->findChild<ProtocolWizard*>(); }

    // A failed ASSERT in a helper like this one leaves only the helper; the test body goes on
    // after the call.
    void openIssue()
    {
        views::spawn(base, services->protocolEntrances().openIssueWizard(base));
        ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr; }));
    }

    // A return begins at step 1, since its parties come from the issue. The null check comes first
    // because early polls may run before the wizard exists.
    void openReturnOf(const store::Protocol& issue)
    {
        views::spawn(base, services->protocolEntrances().openReturnWizard(base, issue.id()));
        ASSERT_TRUE(waitUntil([&] { return wizard() && wizard()->state().step() == 1; }));
    }

    // Sets the choices on the state directly, without the pickers. On step 0 of an issue both are
    // needed before the next button is enabled.
    void chooseParties()
    {
        const store::Client client = addClient();
        const store::Vehicle vehicle = addVehicle();
        wizard()->state().chooseClient(client);
        wizard()->state().chooseVehicle(vehicle);
    }

    // The step changes some time after the click, so the wait is part of the move. The given step
    // must be the one that follows the current one.
    void nextAndWait(int step)
    {
        click(QStringLiteral("wizardNext"));
        ASSERT_TRUE(waitUntil([&] { return wizard()->state().step() == step; }));
    }

    QString backText() const { return find<QPushButton>(QStringLiteral("wizardBack"))->text(); }
    QPushButton* nextButton() const { return find<QPushButton>(QStringLiteral("wizardNext")); }

    // findChildren() does not ask whether a widget is visible, so a chip that should be gone must
    // have left the widget tree; hiding it would not be enough. The comparisons also fix the
    // order, mileage before fuel.
    QStringList chips() const
    {
        QStringList texts;
        for (auto* chip : wizard()->findChildren<views::PillChip*>(QStringLiteral("wizardChip"))) {
            texts << chip->text();
        }
        return texts;
    }

    // The widget given to host(), set again before each test. Wizards are opened from it.
    QWidget* base = nullptr;
};

TEST_F(WizardFrameTest, ThePreviewStandsBesideTheStepFrom1360PixelsOn)
{
    openIssue();
    struct Case {
        int width;
        bool preview;
    };
    // One pixel on either side of the limit, then 1280 after 1360, so the panel must also go away
    // again when the window shrinks.
    for (const Case c : {Case{1359, false}, Case{1360, true}, Case{1280, false}}) {
        navigator->resize(c.width, 800);
        // Lets pending layout work run before the panel is looked at.
        QCoreApplication::processEvents();
        EXPECT_EQ(wizard()->showsPreview(), c.preview) << c.width;
        EXPECT_EQ(find<QWidget>(QStringLiteral("protocolPreviewPanel"))->isVisible(), c.preview)
            << c.width;
    }
}

TEST_F(WizardFrameTest, TheButtonsFollowTheStepAndTheKind)
{
    openIssue();
    EXPECT_EQ(backText(), QStringLiteral("Anuluj"));
    // With nothing chosen the step cannot be left, and the hint beside the button says why. Both
    // change as soon as the client and the vehicle are set, without waiting.
    EXPECT_FALSE(nextButton()->isEnabled());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("wizardNextHint"))->isVisible());
    chooseParties();
    EXPECT_TRUE(nextButton()->isEnabled());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("wizardNextHint"))->isVisible());

    // No events may be processed between this click and the waitUntil() below, or the move could
    // finish first and the busy state would be missed.
    click(QStringLiteral("wizardNext"));
    // While "Dalej" runs both buttons wait, and the close control does not.
    EXPECT_TRUE(wizard()->state().isBusy());
    EXPECT_FALSE(nextButton()->isEnabled());
    EXPECT_TRUE(nextButton()->text().isEmpty()) << "the spinner stands in for the label";
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("wizardBack"))->isEnabled());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("wizardClose"))->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return wizard()->state().step() == 1; }));
    EXPECT_EQ(nextButton()->text(), QStringLiteral("Dalej"));

    struct Case {
        int step;
        const char* back;
        bool next;
    };
    for (const Case c :
         {Case{1, "Wstecz", true}, Case{2, "Wstecz", true}, Case{3, "Wstecz", false}}) {
        // The wizard already stands on step 1 for the first case, so only steps 2 and 3 need a
        // click. On step 3, the last one, the next button is hidden.
        if (wizard()->state().step() != c.step) {
            nextAndWait(c.step);
        }
        EXPECT_EQ(backText(), QString::fromLatin1(c.back)) << c.step;
        EXPECT_EQ(nextButton()->isVisible(), c.next) << c.step;
    }
}

TEST_F(WizardFrameTest, AReturnCancelsFromItsFirstStepAndShowsItsParties)
{
    const store::Protocol issue = addClosedIssue();
    openReturnOf(issue);
    EXPECT_EQ(backText(), QStringLiteral("Anuluj"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("wizardTitle"))->text(),
              QStringLiteral("Zwrot pojazdu zastępczego"));
    // The counter is one higher than the state: step 1 reads as the second of four.
    EXPECT_EQ(find<QLabel>(QStringLiteral("wizardStepCounter"))->text(),
              QStringLiteral("KROK 2 Z 4"));
    EXPECT_EQ(find<views::ElidedLabel>(QStringLiteral("wizardParties"))->text(),
              QStringLiteral("Nowy zwrot  ·  Anna Nowak"));
    nextAndWait(2);
    EXPECT_EQ(backText(), QStringLiteral("Wstecz"));
    // Step 1 showed "Nowy zwrot" and no number. After the move the line opens with the document
    // number, of which only the fixed prefix is compared.
    EXPECT_TRUE(find<views::ElidedLabel>(QStringLiteral("wizardParties"))
                    ->text()
                    .startsWith(QStringLiteral("ZWR/")));
}

TEST_F(WizardFrameTest, TheChipsFollowTheTextsAsTheyAreTyped)
{
    openIssue();
    EXPECT_TRUE(chips().isEmpty());
    EXPECT_EQ(find<views::ElidedLabel>(QStringLiteral("wizardParties"))->text(),
              QStringLiteral("Nowe wydanie"));
    EXPECT_FALSE(find<QWidget>(QStringLiteral("wizardSavedPill"))->isVisible());
    chooseParties();
    nextAndWait(1);
    auto* mileage = find<QLineEdit>(QStringLiteral("mileageField"));
    // Real key events go to the field, and the chips are read right after with no wait, so they
    // have to follow each change of text at once.
    QTest::keyClicks(mileage, QStringLiteral("12500"));
    EXPECT_EQ(chips(), QStringList{QStringLiteral("12500 km")});
    // The surrounding spaces are typed on purpose: the chip shows the trimmed "1/2".
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("fuelField")), QStringLiteral(" 1/2 "));
    EXPECT_EQ(chips(), (QStringList{QStringLiteral("12500 km"), QStringLiteral("Paliwo: 1/2")}));
    // An emptied field takes its own chip away and leaves the fuel chip alone.
    mileage->selectAll();
    QTest::keyClick(mileage, Qt::Key_Delete);
    EXPECT_EQ(chips(), QStringList{QStringLiteral("Paliwo: 1/2")});
}

TEST_F(WizardFrameTest, TheMileageChipShowsOnlyAMileageThatWouldBeStored)
{
    openIssue();
    chooseParties();
    nextAndWait(1);
    auto* mileage = find<QLineEdit>(QStringLiteral("mileageField"));
    // Text that is no plain whole number, or is negative, gives no chip at all. The chip shows the
    // number that was read, not the typing: " 007 " becomes "7 km".
    const struct {
        const char* typed;
        QStringList chips;
    } cases[] = {
        {"12a", {}},
        {"0x1A", {}},
        {"12 500", {}},
        {"-5", {}},
        {"12ą", {}},
        {"ąęłńóśźż", {}},
        {" 007 ", {QStringLiteral("7 km")}},
        {"12500", {QStringLiteral("12500 km")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Selecting everything lets the typing replace the text of the case before. All cases
        // share one field, so a chip left over from an earlier one would show up here.
        mileage->selectAll();
        test::typeText(mileage, QString::fromUtf8(c.typed));
        EXPECT_EQ(chips(), c.chips);
    }
}

TEST_F(WizardFrameTest, TheMileageBannerGoesAsSoonAsTheMileageIsRight)
{
    openIssue();
    chooseParties();
    nextAndWait(1);
    auto* mileage = find<QLineEdit>(QStringLiteral("mileageField"));
    QTest::keyClicks(mileage, QStringLiteral("12a"));
    // The click is refused because of "12a", and the banner follows a little later, hence the
    // wait.
    click(QStringLiteral("wizardNext"));
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("wizardErrorBanner")->isVisible(); }));
    // Still wrong: the banner stays.
    QTest::keyClicks(mileage, QStringLiteral("b"));
    EXPECT_TRUE(find<QWidget>("wizardErrorBanner")->isVisible());
    mileage->selectAll();
    // No second click on the next button: typing a valid mileage is enough to clear the banner.
    QTest::keyClicks(mileage, QStringLiteral("12"));
    EXPECT_FALSE(find<QWidget>("wizardErrorBanner")->isVisible());
    // The error is gone from the state too, not merely hidden. The refused move is not resumed, so
    // the step is still 1.
    EXPECT_EQ(wizard()->state().error(), std::nullopt);
    EXPECT_EQ(wizard()->state().step(), 1);
}

TEST_F(WizardFrameTest, AnAutosaveShowsItsTimeInTheHeader)
{
    openIssue();
    chooseParties();
    nextAndWait(1);
    // Set before typing, so that the save takes this time. The pill shows 09:05 for 9:05:40: the
    // seconds are dropped, not rounded, and the hour is padded.
    clock->set(store::DateTime::local(2026, 3, 14, 9, 5, 40));
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("mileageField")), QStringLiteral("7"));
    // Stands in for the autosave delay. The typing has to come first, so that there is a change to
    // save.
    test::fireNow(wizard()->state().autosaveTimer());
    auto* pill = find<views::StatusPill>(QStringLiteral("wizardSavedPill"));
    ASSERT_TRUE(waitUntil([&] { return pill->isVisible(); }));
    EXPECT_EQ(pill->text(), QStringLiteral("Zapisano 09:05"));
}

TEST_F(WizardFrameTest, TheFilledConditionStepShowsEveryTextWholeAtBothWidths)
{
    (void)addClosedIssue(12500, QStringLiteral("KR 7788C"));
    openIssue();
    chooseParties();
    nextAndWait(1);
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("mileageField")), QStringLiteral("15300"));
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("fuelField")), QStringLiteral("3/4"));
    // Clears any error first, so the step is measured and pictured without one.
    wizard()->state().clearError();
    test::expectNothingClipped(navigator.get());
    shot(QStringLiteral("wizard-1280"));
    // Past 1360 pixels the preview stands beside the step, so the same texts have to fit a second
    // layout.
    navigator->resize(1600, 900);
    QCoreApplication::processEvents();
    test::expectNothingClipped(navigator.get());
    shot(QStringLiteral("wizard-1600"));
    nextAndWait(2);
    test::expectNothingClipped(navigator.get());
    shot(QStringLiteral("wizard-step2"));
}

// Opens the banner through showClosedProtocol() over a plain page. banner() and secured() return
// null while their screen is not in the navigator, which is how the tests see one give way to the
// other.
class ClosingBannerTest : public test::WizardFixture {
protected:
    void SetUp() override { host(new QWidget); }

    protocols::ClosingSuccessBanner* banner() const
    {
        return navigator->findChild<protocols::ClosingSuccessBanner*>();
    }
    protocols::SecuredProtocolScreen* secured() const
    {
        return navigator->findChild<protocols::SecuredProtocolScreen*>();
    }

    void showFor(const store::Protocol& protocol)
    {
        // Spawned rather than awaited: the banner needs a tap or its timer before it gives way,
        // and the test has to go on to supply one.
        views::spawn(navigator.get(),
                     protocols::showClosedProtocol(navigator.get(), *services, protocol));
        ASSERT_TRUE(waitUntil([&] { return banner() != nullptr; }));
    }
};

TEST_F(ClosingBannerTest, ATapClosesTheBannerOnceAndTheTimerClosesNothingMore)
{
    const store::Protocol closed = addClosedIssue();
    showFor(closed);
    EXPECT_EQ(find<QLabel>(QStringLiteral("closingTitle"))->text(),
              QStringLiteral("Pojazd wydany"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("closingSubtitle"))->text(),
              closed.documentNumber() + QStringLiteral(" — dokument zamknięty i zapisany."));
    // A QPointer, because the timer may be destroyed with the banner; it then turns null instead
    // of dangling. The check after the tap accepts either a destroyed or a stopped timer.
    QPointer<QTimer> timer = banner()->closeTimer();
    EXPECT_EQ(timer->interval(), 2100);
    // The tap comes with the animation at 1000 ms, not at its start.
    banner()->animation()->setCurrentTime(1000);
    QTest::mouseClick(banner(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return secured() != nullptr; }));
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_FALSE(timer && timer->isActive()) << "the banner's close is spent";
    // A second close still waiting in the queue would run here and change the depth, which is why
    // the depth is compared again.
    QCoreApplication::processEvents();
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(secured()->protocol().id(), closed.id());
}

TEST_F(ClosingBannerTest, AfterTwoSecondsTheBannerGivesWayToTheSecuredScreen)
{
    const store::Protocol issue = addClosedIssue();
    const store::Protocol ret = await(services->protocols.createReturnDraft(issue.id()));
    closeDirectly(ret.id());
    // ret was obtained before the closing, so the record is read again to show the closed
    // protocol.
    showFor(storedProtocol(ret.id()));
    EXPECT_EQ(find<QLabel>(QStringLiteral("closingTitle"))->text(),
              QStringLiteral("Pojazd przyjęty"));
    banner()->animation()->setCurrentTime(700);
    shot(QStringLiteral("closing-banner-return"));
    // Takes the place of the 2100 ms wait. No tap is involved, so the timer alone must bring up
    // the secured screen.
    test::fireNow(banner()->closeTimer());
    ASSERT_TRUE(waitUntil([&] { return secured() != nullptr; }));
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(ClosingBannerTest, TheBannerShowsItsTextsWholeWhileItAnimates)
{
    const store::Protocol closed = addClosedIssue();
    showFor(closed);
    // While the effect is set the banner is still fading in, and the pictures below would show it
    // half transparent.
    ASSERT_TRUE(waitUntil([&] { return !banner()->graphicsEffect(); }));  // faded in
    for (const int ms : {600, 1100}) {
        banner()->animation()->setCurrentTime(ms);
        EXPECT_EQ(find<QLabel>(QStringLiteral("closingTitle"))->text(),
                  QStringLiteral("Pojazd wydany"));
        test::expectNothingClipped(banner());
        shot(QStringLiteral("closing-banner-issue-%1").arg(ms));
    }
}

TEST(ClosingAnimation, HandoverFrames)
{
    const QSizeF area(372, 96);
    struct Case {
        qreal t;
        qreal carLeft;
        qreal carOpacity;
        qreal checkOpacity;
        qreal checkScale;
        qreal puffOpacity;
    };
    // d = 0 up to t = 0.25, 1 at t = 1; in between the curve's own value.
    const qreal d55 = protocols::cubicTiming(0.55, 0.055, 0.675, 0.19, 0.4);
    // At t = 1 the car's opacity formula gives 1 - 1.15 = -0.15, yet 0 is expected, so it has to
    // be clamped. The puff's opacity is capped at 0.35 and is 0 at both ends, where d or 1 - d is
    // 0.
    const Case cases[] = {
        {0, 30, 1, 0, 0.85, 0},
        {0.25, 30, 1, 0, 0.85, 0},
        {0.55, 30 + 300 * d55, 1 - 1.15 * d55, 0, 0.85, std::min((1 - d55) * d55 * 3.2, 0.35)},
        {1, 330, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        const protocols::HandoverFrame f = protocols::handoverFrame(c.t, area);
        EXPECT_NEAR(f.car.left(), c.carLeft, 1e-6) << c.t;
        EXPECT_NEAR(f.car.top(), 25, 1e-6) << c.t;
        EXPECT_NEAR(f.carOpacity, c.carOpacity, 1e-6) << c.t;
        EXPECT_NEAR(f.checkOpacity, c.checkOpacity, 1e-6) << c.t;
        EXPECT_NEAR(f.checkScale, c.checkScale, 1e-6) << c.t;
        EXPECT_NEAR(f.puffs[0].opacity, c.puffOpacity, 1e-6) << c.t;
        // The third puff keeps its size and its height above the lower edge at each of the four
        // times.
        EXPECT_NEAR(f.puffs[2].circle.width(), 26, 1e-6);
        EXPECT_NEAR(f.puffs[2].circle.bottom(), 96 - 22, 1e-6);
    }
    EXPECT_GT(d55, 0.0);
    EXPECT_LT(d55, 0.4) << "the curve starts slowly";
}

TEST(ClosingAnimation, ReturnFrames)
{
    const QSizeF area(372, 96);
    struct Case {
        qreal t;
        qreal itemTop;
        qreal itemAngle;
        bool itemVisible;
        bool landed;
        qreal scaleX;
        qreal scaleY;
    };
    // The fall ends at t = 0.55, so t = 0.25 is 0.25 / 0.55 of the way. Meanwhile the item drops
    // 34 units, from -14 to 20, and turns from -0.5 to 0.
    const qreal d25 = protocols::cubicTiming(0.55, 0.085, 0.68, 0.53, 0.25 / 0.55);
    // At 0.55 exactly the item counts as landed and is no longer visible. The base is then
    // squashed to 1.06 wide and 0.9 high, and is back at 1 by the end.
    const Case cases[] = {
        {0, -14, -0.5, true, false, 1, 1},
        {0.25, 34 * d25 - 14, 0.5 * d25 - 0.5, true, false, 1, 1},
        {0.55, 20, 0, false, true, 1.06, 0.9},
        {1, 20, 0, false, true, 1, 1},
    };
    for (const Case& c : cases) {
        const protocols::ReturnFrame f = protocols::returnFrame(c.t, area);
        EXPECT_NEAR(f.item.top(), c.itemTop, 1e-6) << c.t;
        EXPECT_NEAR(f.itemAngle, c.itemAngle, 1e-6) << c.t;
        EXPECT_EQ(f.itemVisible, c.itemVisible) << c.t;
        EXPECT_EQ(f.landed, c.landed) << c.t;
        EXPECT_NEAR(f.baseScaleX, c.scaleX, 1e-6) << c.t;
        EXPECT_NEAR(f.baseScaleY, c.scaleY, 1e-6) << c.t;
        EXPECT_NEAR(f.base.bottom(), 90, 1e-6);
        // Half of the 372 width: the item falls straight down the middle.
        EXPECT_NEAR(f.item.center().x(), 186, 1e-6);
    }
}

}  // namespace
