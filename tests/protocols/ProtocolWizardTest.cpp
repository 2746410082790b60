/*
 * Runs the wizard and the return picker as real widgets on the fixture's navigator, clicking and
 * typing as a user would. Opening a screen is a coroutine that lasts until the screen closes, so
 * the tests spawn it and poll with waitUntil for each effect instead of awaiting it. The
 * navigator's depth shows how many screens are stacked. A last test checks the wording for how
 * long a vehicle has been out.
 */
#include "protocols/ui/ProtocolWizard.h"
#include "protocols/ui/ReturnVehiclePickerDialog.h"
#include "support/PartyPicker.h"
#include "support/WizardFixture.h"
#include "views/async/Spawn.h"

#include <QLineEdit>
#include <QPushButton>

using namespace welmora;
using protocols::ProtocolWizard;
using test::await;
using test::waitUntil;

namespace {

// Sets the flag once the task has ended normally; an exception would skip it. The flag is held by
// pointer, so the caller's variable has to live until the task is over.
QCoro::Task<void> runTo(QCoro::Task<void> task, bool* done)
{
    co_await std::move(task);
    *done = true;
}

class WizardScreenTest : public test::WizardFixture {
protected:
    void SetUp() override { base = host(new QWidget); }

    // Looked up afresh on each call and null while no wizard is open, so callers wait for it
    // before they dereference it.
    ProtocolWizard* wizard() const { return navigator->findChild<ProtocolWizard*>(); }

    // Types into the picker's search field and clicks the first option.
    void choose(const QString& prefix, const QString& text)
    {
        test::pickByClick(navigator.get(), prefix, text);
        // A fatal failure inside pickByClick ends just that helper, so it has to be checked here
        // before waiting on a choice that won't come.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitUntil([&] { return test::pickerShowsChoice(navigator.get(), prefix); }));
    }

    void nextAndWait(int step)
    {
        click(QStringLiteral("wizardNext"));
        // Moving on can involve a save, so the step changes some time after the click. If it never
        // does, the state's error is printed as the likely reason.
        ASSERT_TRUE(waitUntil([&] { return wizard()->state().step() == step; }))
            << wizard()->state().error().value_or(QString()).toStdString();
    }

    QWidget* base = nullptr;
};

TEST_F(WizardScreenTest, AHandoverOpensWalksItsStepsAndKeepsTheDraft)
{
    addClient();
    addVehicle();
    bool finished = false;
    views::spawn(base, runTo(services->protocolEntrances().openIssueWizard(base), &finished));
    ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr; }));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("wizardNext"))->isEnabled());
    EXPECT_EQ(find<QPushButton>(QStringLiteral("wizardBack"))->text(), QStringLiteral("Anuluj"));

    choose(QStringLiteral("client"), QStringLiteral("nowak"));
    choose(QStringLiteral("vehicle"), QStringLiteral("1234"));
    shot(QStringLiteral("wizard-step0"));
    nextAndWait(1);
    auto* mileage = find<QLineEdit>(QStringLiteral("mileageField"));
    QTest::keyClicks(mileage, QStringLiteral("15300"));
    EXPECT_TRUE(wizard()->state().autosaveTimer()->isActive());
    // Pressed while the autosave pause is still running, yet the typed 15300 must be in the stored
    // row at the end.
    nextAndWait(2);
    nextAndWait(3);
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("wizardNext"))->isVisible());
    EXPECT_EQ(find<QPushButton>(QStringLiteral("wizardBack"))->text(), QStringLiteral("Wstecz"));
    // Taken while the wizard is open, because wizard() finds nothing to ask once it has closed.
    const QString id = wizard()->state().draft()->id();

    click(QStringLiteral("wizardClose"));
    ASSERT_TRUE(waitUntil(
        [&] { return navigator->findChild<QWidget*>(QStringLiteral("leaveDraftDialog")); }));
    shot(QStringLiteral("wizard-leave"));
    click(QStringLiteral("leaveKeep"));
    // The flag turns true when the opening coroutine ends, which shows that the caller gets
    // control back after the wizard closes.
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(navigator->depth(), 0);
    const store::Protocol kept = storedProtocol(id);
    EXPECT_EQ(kept.status(), store::ProtocolStatus::draft);
    EXPECT_EQ(kept.mileageKm(), 15300);
}

TEST_F(WizardScreenTest, APresetVehicleIsChosenWhenTheWizardOpens)
{
    const store::Vehicle vehicle = addVehicle();
    views::spawn(base, services->protocolEntrances().openIssueWizard(base, vehicle.id()));
    ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr; }));
    // The preset is already in place when the wizard can first be found, so no further wait is
    // needed.
    EXPECT_EQ(wizard()->state().vehicle(), vehicle);
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("wizardNext"))->isEnabled())
        << "a client is still missing";
}

// With no open handover the picker isn't shown at all: a message appears and the navigator stays
// at depth 0.
TEST_F(WizardScreenTest, WithNothingHandedOverThereIsNothingToTakeBack)
{
    views::spawn(base, services->protocolEntrances().chooseIssueForReturn(base));
    ASSERT_TRUE(waitUntil([&] { return !snackbar().isEmpty(); }));
    EXPECT_EQ(snackbar(),
              QStringLiteral("Żaden pojazd nie jest obecnie wydany — nie ma czego przyjąć."));
    EXPECT_EQ(navigator->depth(), 0);
}

TEST_F(WizardScreenTest, ThePickerListsTheOpenHandoversAndStartsAReturnOnTopOfItself)
{
    const store::Protocol first = addClosedIssue(12500, QStringLiteral("WX 1234A"));
    // Puts an hour between the two handovers, so that their order by time is definite.
    clock->advanceSecs(3600);
    const store::Protocol second =
        addClosedIssue(40100, QStringLiteral("KR 7788C"), QStringLiteral("Jan Kowalski"));
    views::spawn(base, services->protocolEntrances().chooseIssueForReturn(base));
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    auto* picker = navigator->findChild<protocols::ReturnVehiclePickerDialog*>();
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->handovers().size(), 2u);
    EXPECT_EQ(picker->handovers().front().id(), second.id()) << "the newest first";
    ASSERT_TRUE(waitUntil([&] {
        return picker->findChildren<QWidget*>(QStringLiteral("openHandoverPlate")).size() == 2;
    }));
    shot(QStringLiteral("return-picker"));

    // The newest comes first, so index 1 is the older handover, and the wizard must open for that
    // one.
    QTest::mouseClick(
        picker->findChildren<QPushButton*>(QStringLiteral("openHandoverReturn")).at(1),
        Qt::LeftButton);
    // The wizard may not exist yet on the first polls, hence the null check before its step is
    // read.
    ASSERT_TRUE(waitUntil([&] { return wizard() && wizard()->state().step() == 1; }));
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(wizard()->state().issue()->id(), first.id());
    // Leaving the return without a draft comes back to the picker as it was.
    click(QStringLiteral("wizardBack"));
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    // The same pointer shows that the picker stayed alive beneath the wizard and wasn't built
    // again.
    EXPECT_EQ(navigator->findChild<protocols::ReturnVehiclePickerDialog*>(), picker);
    click(QStringLiteral("returnPickerClose"));
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 0; }));
}

TEST(OpenHandoverTimeOut, CountsWhole24HourPeriods)
{
    using store::DateTime;
    const DateTime now = DateTime::local(2026, 3, 14, 10, 0);
    struct Case {
        int hoursAgo;
        const char* text;
    };
    // Whole periods count, not calendar days: 20 hours before 10:00 on 14 March is 14:00 the day
    // before, yet still reads as today. 30 hours make one full period and 50 make two.
    const Case cases[] = {{0, "wydane dziś"},
                          {20, "wydane dziś"},
                          {30, "od wczoraj"},
                          {50, "od 2 dni"},
                          {24 * 9, "od 9 dni"}};
    for (const Case& c : cases) {
        // The LL suffix makes the product 64 bits wide, and the minus sign moves the start back
        // from now.
        EXPECT_EQ(protocols::timeOutText(now.addSecs(-3600LL * c.hoursAgo), now),
                  QString::fromUtf8(c.text))
            << c.hoursAgo;
    }
}

}  // namespace
