/*
 * Drives the issue wizard with mouse and keys, to prove that what the widgets take reaches the
 * wizard's state and then the store. Both tests start from openIssueAtStep1(), which sets client
 * and vehicle on the state and moves to the step where the draft exists. From there one test
 * follows fuel, mileage, return date and a damage marker into storage. The other follows one
 * picture through its import and checks that the wizard cannot go on meanwhile.
 */
#include "protocols/core/ProtocolWizardState.h"
#include "protocols/ui/ChoiceChip.h"
#include "protocols/ui/ConditionStep.h"
#include "protocols/ui/DamageDiagram.h"
#include "protocols/ui/DamageMapPanel.h"
#include "protocols/ui/FuelLevelSelector.h"
#include "protocols/ui/PhotoStep.h"
#include "protocols/ui/ProtocolWizard.h"
#include "protocols/ui/ReturnDateChooser.h"
#include "support/WizardFixture.h"
#include "views/async/Spawn.h"

#include <QImage>
#include <QLineEdit>
#include <QPushButton>

using namespace welmora;
using protocols::ProtocolWizard;
using test::await;
using test::waitUntil;

namespace {

// The condition and photo steps inside the real wizard.
class WizardStepsTest : public test::WizardFixture {
protected:
    void SetUp() override { base = host(new QWidget); }

    // Looked up on each call and null until the wizard is built, so wait for it before using its
    // state().
    ProtocolWizard* wizard() const { return navigator->findChild<ProtocolWizard*>(); }

    // Returns void because a failing ASSERT leaves the function with a bare return. Steps count
    // from 0, so step 1 is the second page.
    void openIssueAtStep1()
    {
        views::spawn(base, services->protocolEntrances().openIssueWizard(base));
        ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr; }));
        wizard()->state().chooseClient(addClient());
        wizard()->state().chooseVehicle(addVehicle());
        click(QStringLiteral("wizardNext"));
        ASSERT_TRUE(waitUntil([&] { return wizard()->state().step() == 1; }));
    }

    QWidget* base = nullptr;
};

}  // namespace

TEST_F(WizardStepsTest, TheConditionStepWritesTheWizardsValuesAndStoresMarkersOnTheDraft)
{
    openIssueAtStep1();
    auto* step = navigator->findChild<protocols::ConditionStep*>();
    ASSERT_TRUE(step);
    ASSERT_TRUE(step->damageMap());  // a new handover has its draft on step 1

    QTest::mouseClick(step->fuelSelector()->chip(3), Qt::LeftButton);
    EXPECT_EQ(wizard()->state().fuelText(), QStringLiteral("3/4"));
    QTest::keyClicks(step->mileageField(), QStringLiteral("15300"));
    EXPECT_EQ(wizard()->state().mileageText(), QStringLiteral("15300"));
    QTest::mouseClick(step->returnDateChooser()->presetChip(0), Qt::LeftButton);
    ASSERT_TRUE(wizard()->state().expectedReturn());
    // The preset sets a time of day too, so the value is turned to local time before its hour is
    // compared.
    EXPECT_EQ(wizard()->state().expectedReturn()->toLocal().toQDateTime().time().hour(), 18);

    // A marker by a tap goes straight to the draft.
    protocols::DamageDiagram* diagram = step->damageMap()->diagram();
    const QRectF d = diagram->drawingRect();
    QTest::mouseClick(diagram, Qt::LeftButton, {}, d.center().toPoint());
    ASSERT_TRUE(waitUntil(
        [&] { return navigator->findChild<QPushButton*>(QStringLiteral("damageSaveButton")); }));
    click(QStringLiteral("damageSaveButton"));
    const QString draftId = wizard()->state().draft()->id();
    // Saving a marker is asynchronous, so the store is asked until it has one. This comes before
    // the click on next, which shows that markers do not wait for the step to be saved.
    ASSERT_TRUE(
        waitUntil([&] { return !await(services->damageMarkers.getForProtocol(draftId)).empty(); }));

    // "Dalej" saves the texts and the date with the draft.
    click(QStringLiteral("wizardNext"));
    ASSERT_TRUE(waitUntil([&] { return wizard()->state().step() == 2; }));
    const store::Protocol stored = storedProtocol(draftId);
    EXPECT_EQ(stored.mileageKm(), std::optional<qint64>(15300));
    EXPECT_EQ(stored.fuelLevel(), std::optional<QString>(QStringLiteral("3/4")));
    EXPECT_TRUE(stored.expectedReturnAt().has_value());
}

TEST_F(WizardStepsTest, AnImportHoldsTheWizardUntilItEnds)
{
    openIssueAtStep1();
    // Nothing is filled in on the condition step: its fields may stay empty on the way to the
    // photos.
    click(QStringLiteral("wizardNext"));
    ASSERT_TRUE(waitUntil([&] { return wizard()->state().step() == 2; }));
    ASSERT_TRUE(navigator->findChild<protocols::PhotoStep*>());

    // One even grey has no edges at all, so the picture counts as blurry and the import stops to
    // ask.
    QImage flat(200, 150, QImage::Format_RGB32);
    flat.fill(QColor(128, 128, 128));
    const QString path = outsidePath(QStringLiteral("flat.png"));
    ASSERT_TRUE(flat.save(path));
    // Queued before the click, so that the answer is there when the import asks for files.
    dialogs->filesAnswers.push_back(QStringList{path});
    ASSERT_TRUE(waitUntil([&] {
        auto* add = navigator->findChild<QWidget*>(QStringLiteral("addDetailPhoto"));
        return add && add->isVisible();
    }));
    click(QStringLiteral("addDetailPhoto"));
    ASSERT_TRUE(waitUntil(
        [&] { return navigator->findChild<QPushButton*>(QStringLiteral("importConfirm")); }));
    click(QStringLiteral("importConfirm"));
    // The blurry question is open: the import runs, and the wizard knows it.
    ASSERT_TRUE(
        waitUntil([&] { return navigator->findChild<QPushButton*>(QStringLiteral("blurryAdd")); }));
    EXPECT_TRUE(wizard()->state().isStepBusy());
    EXPECT_FALSE(wizard()->state().canGoNext());
    click(QStringLiteral("blurryAdd"));
    ASSERT_TRUE(waitUntil([&] { return !wizard()->state().isStepBusy(); }));
    const QString draftId = wizard()->state().draft()->id();
    EXPECT_EQ(await(services->photos.getForProtocol(draftId)).size(), 1u);
}
