/*
 * Hosts the condition step of a protocol on a page, drives it with simulated clicks and keys, and
 * checks the texts it shows and the signals it emits. The fixture pins the clock and stores a
 * client, a vehicle and an issue draft before the test body runs. A test passes a
 * ConditionStepInputs to open() and then works through the step pointer that open() has set. A
 * second open() in the same test replaces that pointer, so widgets and signal spies taken from the
 * earlier step do not follow to the new one.
 */
#include "protocols/ui/ChoiceChip.h"
#include "protocols/ui/ConditionStep.h"
#include "protocols/ui/DamageMapPanel.h"
#include "protocols/ui/EquipmentSection.h"
#include "protocols/ui/FuelLevelSelector.h"
#include "protocols/ui/ReturnDateChooser.h"
#include "support/PageFixture.h"
#include "views/widgets/StatusPill.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace welmora;
using namespace welmora::protocols;
using store::DateTime;

namespace {

class ConditionStepTest : public test::PageFixture {
protected:
    // The draft needs the ids of the client and the vehicle, so those two are stored first, and
    // await() yields each stored object before the next call uses its id.
    ConditionStepTest()
    {
        // 23:30 on 1 March in Warsaw.
        clock->set(DateTime::local(2026, 3, 1, 23, 30).toUtc());
        const store::Client client =
            test::await(services->clients.create(QStringLiteral("Anna Nowak")));
        const store::Vehicle vehicle =
            test::await(services->vehicles.create(QStringLiteral("WX 12345")));
        issue = test::await(services->protocols.createIssueDraft(client.id(), vehicle.id()));
    }

    // Has to come first in a test: step is null until then, and sectionTitles() reads it. The
    // inputs are taken by value, so a caller can change one field of its own copy and open again.
    ConditionStep* open(ConditionStepInputs inputs)
    {
        step = host(new ConditionStep(*services, std::move(inputs)));
        return step;
    }

    // Looks labels up by object name, because the step holds other labels too, such as
    // damageNotesLabel.
    QStringList sectionTitles() const
    {
        QStringList titles;
        for (QLabel* label : step->findChildren<QLabel*>(QStringLiteral("sectionTitleText"))) {
            titles << label->text();
        }
        return titles;
    }

    // A snapshot from when the draft was created. Later updates in the database do not reach it,
    // which the return test uses to get a handover with no mileage or fuel.
    store::Protocol issue;
    ConditionStep* step = nullptr;
};

}  // namespace

TEST_F(ConditionStepTest, AHandoverShowsItsSectionsAndTheMapOnlyOnceTheDraftExists)
{
    ConditionStepInputs inputs;
    inputs.registration = QStringLiteral("WX 12345");
    open(inputs);
    // The exact comparison also proves that no title of a damage map is present yet. The streamed
    // text prints the actual titles on a failure.
    EXPECT_EQ(sectionTitles(),
              QStringList({"STAN PRZY WYDANIU", "UMÓWIONY TERMIN ZWROTU", "UWAGI OPISOWE"}))
        << sectionTitles().join('|').toStdString();
    EXPECT_FALSE(step->damageMap());
    EXPECT_FALSE(step->findChild<QWidget*>(QStringLiteral("issueSummaryCard")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("damageNotesLabel"))->text(),
              QStringLiteral("Istniejące uszkodzenia i uwagi"));

    // Only draftId differs from the first step, so the map and its title depend on it alone.
    inputs.draftId = issue.id();
    open(inputs);
    ASSERT_TRUE(step->damageMap());
    EXPECT_TRUE(sectionTitles().contains(QStringLiteral("SCHEMAT USZKODZEŃ PRZY WYDANIU")));
    shot(QStringLiteral("condition-step-handover"));
}

TEST_F(ConditionStepTest, AReturnComparesWithItsHandoverAndHasNoReturnDate)
{
    test::await(services->protocols.updateDraft(
        issue.id(), store::DraftConditions{12500, QStringLiteral("1/2"), std::nullopt, std::nullopt,
                                           std::nullopt}));
    // Read again, since issue still holds the state from before the update and would show dashes.
    const store::Protocol withMileage = test::await(services->protocols.getById(issue.id()));
    ConditionStepInputs inputs;
    inputs.isReturn = true;
    inputs.issue = withMileage;
    inputs.draftId = issue.id();
    inputs.registration = QStringLiteral("WX 12345");
    open(inputs);
    EXPECT_EQ(find<views::PillChip>(QStringLiteral("issueMileageChip"))->text(),
              QStringLiteral("Przebieg: 12500 km"));
    EXPECT_EQ(find<views::PillChip>(QStringLiteral("issueFuelChip"))->text(),
              QStringLiteral("Paliwo: 1/2"));
    EXPECT_FALSE(step->returnDateChooser());
    EXPECT_FALSE(sectionTitles().contains(QStringLiteral("UMÓWIONY TERMIN ZWROTU")));
    EXPECT_TRUE(sectionTitles().contains(QStringLiteral("STAN PRZY ZWROCIE")));
    EXPECT_TRUE(sectionTitles().contains(QStringLiteral("SCHEMAT USZKODZEŃ PRZY ZWROCIE")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("damageNotesLabel"))->text(),
              QStringLiteral("Nowe uszkodzenia i uwagi"));
    shot(QStringLiteral("condition-step-return"));

    // A handover without mileage or fuel shows dashes.
    inputs.issue = issue;
    // Without a draft the map is missing on a return too, even though a handover to compare with
    // is given.
    inputs.draftId.reset();
    open(inputs);
    EXPECT_EQ(find<views::PillChip>(QStringLiteral("issueMileageChip"))->text(),
              QStringLiteral("Przebieg: — km"));
    EXPECT_EQ(find<views::PillChip>(QStringLiteral("issueFuelChip"))->text(),
              QStringLiteral("Paliwo: —"));
    EXPECT_FALSE(step->damageMap());
}

TEST_F(ConditionStepTest, TheFourTextsAreEditedInPlaceAndReported)
{
    ConditionStepInputs inputs;
    inputs.mileage = QStringLiteral("100");
    open(inputs);
    QSignalSpy mileage(step, &ConditionStep::mileageEdited);
    QSignalSpy fuel(step, &ConditionStep::fuelEdited);
    QSignalSpy notes(step, &ConditionStep::damageNotesEdited);
    // The field starts with 100 and the keys go in at its end, so the text grows to 1002 and then
    // to 1002a. The letter is reported as typed: the step passes the raw text on and does not
    // filter it.
    QTest::keyClicks(step->mileageField(), QStringLiteral("2a"));
    EXPECT_EQ(mileage.last().at(0).toString(), QStringLiteral("1002a"));
    QTest::mouseClick(step->fuelSelector()->chip(4), Qt::LeftButton);
    EXPECT_EQ(fuel.last().at(0).toString(), QStringLiteral("Pełny"));
    QTest::keyClicks(step->damageNotesField(), QStringLiteral("rysa"));
    EXPECT_EQ(notes.last().at(0).toString(), QStringLiteral("rysa"));
}

TEST_F(ConditionStepTest, TheEquipmentSectionOpensWhenItHoldsText)
{
    open({});
    EXPECT_FALSE(step->equipmentSection()->isExpanded());
    EXPECT_FALSE(step->equipmentField()->isVisible());
    // The expanded state changes with the click itself, while the visibility and the height of the
    // field are polled because they may settle later.
    QTest::mouseClick(step->equipmentSection()->header(), Qt::LeftButton);
    EXPECT_TRUE(step->equipmentSection()->isExpanded());
    QTRY_VERIFY(step->equipmentField()->isVisible());
    QTRY_COMPARE(step->equipmentField()->parentWidget()->height(),
                 step->equipmentField()->parentWidget()->sizeHint().height());

    ConditionStepInputs inputs;
    // Text that is already there opens the section from the start, so the user sees it without a
    // click.
    inputs.equipment = QStringLiteral("Trójkąt, gaśnica");
    open(inputs);
    EXPECT_TRUE(step->equipmentSection()->isExpanded());
    EXPECT_TRUE(step->equipmentField()->isVisible());
    // Collapsing keeps the text.
    QTest::mouseClick(step->equipmentSection()->header(), Qt::LeftButton);
    QTRY_VERIFY(!step->equipmentField()->isVisible());
    EXPECT_EQ(step->equipmentField()->toPlainText(), QStringLiteral("Trójkąt, gaśnica"));
}

TEST_F(ConditionStepTest, ReturnDateChipsPickerAndNoDate)
{
    open({});
    ReturnDateChooser* chooser = step->returnDateChooser();
    // The signal carries an optional date: a value for a chosen day, empty for no date. The count
    // tells whether an action reported anything, and the last entry tells what.
    QSignalSpy chosen(step, &ConditionStep::expectedReturnChosen);
    EXPECT_FALSE(chooser->clearButton()->isVisible());
    EXPECT_EQ(chooser->summaryText(),
              QStringLiteral(
                  "Termin nieustalony — auto wydane do odwołania. Możesz go uzupełnić później."));

    // "Za tydzień" at 23:30 on 1 March is 8 March at 18:00.
    QTest::mouseClick(chooser->presetChip(1), Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    auto reported = chosen.last().at(0).value<std::optional<DateTime>>();
    ASSERT_TRUE(reported);
    EXPECT_TRUE(reported->isAtSameMomentAs(DateTime::local(2026, 3, 8, 18)));
    EXPECT_TRUE(chooser->presetChip(1)->isSelected());
    EXPECT_FALSE(chooser->presetChip(0)->isSelected());
    EXPECT_TRUE(chooser->clearButton()->isVisible());
    // Days are counted by date, not by hours: from 23:30 on 1 March to 18:00 on 8 March is 6 days
    // and 18.5 hours, yet the summary says 7 days.
    EXPECT_EQ(chooser->summaryText(), QStringLiteral("Zwrot za 7 dni · niedziela, 8 marca 2026"));
    // The same chip again reports the same date once more; it never clears it.
    QTest::mouseClick(chooser->presetChip(1), Qt::LeftButton);
    EXPECT_EQ(chosen.count(), 2);
    EXPECT_TRUE(chooser->presetChip(1)->isSelected());

    // "Inna data" opens on 8 March, limited to a year from today; a picked date is at 18:00.
    click(QStringLiteral("returnOtherDate"));
    QCalendarWidget* calendar = nullptr;
    QTRY_VERIFY((calendar = navigator->findChild<QCalendarWidget*>()));
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 8));
    EXPECT_EQ(calendar->minimumDate(), QDate(2026, 3, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2027, 3, 1));
    shot(QStringLiteral("condition-step-date-picker"));
    calendar->setSelectedDate(QDate(2026, 3, 2));
    click(QStringLiteral("returnDateSet"));
    QTRY_COMPARE(chosen.count(), 3);
    reported = chosen.last().at(0).value<std::optional<DateTime>>();
    EXPECT_TRUE(reported->isAtSameMomentAs(DateTime::local(2026, 3, 2, 18)));
    // Only 18.5 hours ahead, but on the next date, hence "jutro".
    EXPECT_EQ(chooser->summaryText(), QStringLiteral("Zwrot jutro · poniedziałek, 2 marca 2026"));
    EXPECT_FALSE(chooser->presetChip(1)->isSelected());

    // Cancelling the picker reports nothing.
    QTRY_VERIFY(!navigator->findChild<QCalendarWidget*>());
    // The previous picker has to be gone before this click, or the next wait would find the old
    // calendar and pass too early.
    click(QStringLiteral("returnOtherDate"));
    QTRY_VERIFY(navigator->findChild<QCalendarWidget*>());
    click(QStringLiteral("returnDateCancel"));
    QTRY_VERIFY(!navigator->findChild<QCalendarWidget*>());
    EXPECT_EQ(chosen.count(), 3);

    // Choosing no date is a report of its own, with an empty optional, so the count rises from 3
    // to 4. Cancelling the picker left it at 3.
    click(QStringLiteral("returnNoDate"));
    EXPECT_EQ(chosen.count(), 4);
    EXPECT_FALSE(chosen.last().at(0).value<std::optional<DateTime>>());
    EXPECT_FALSE(chooser->clearButton()->isVisible());
}

TEST_F(ConditionStepTest, APickedDateOnAPresetsDayMarksThatPreset)
{
    ConditionStepInputs inputs;
    // 9:15 differs from the 18:00 that the chip itself would report, so the chip is matched by day
    // and not by moment.
    inputs.expectedReturn = DateTime::local(2026, 3, 8, 9, 15);
    open(inputs);
    EXPECT_TRUE(step->returnDateChooser()->presetChip(1)->isSelected());
}
