/*
 * Closes the main window while the handover wizard is open and checks what becomes of its draft.
 * Once a draft exists, closing brings up a dialog: keeping stores the pending edits and closes,
 * cancelling leaves everything as it was, discarding deletes the draft and closes. Without a draft
 * the window closes unasked. The tests of the dialog call openOnConditions(), editWithoutPause()
 * and closeAndExpectQuestion() in this order, as each builds on the state left by the one before.
 */
#include "protocols/core/ReturnDateRules.h"
#include "protocols/ui/ProtocolWizard.h"
#include "services/AppServices.h"
#include "shell/HomeShell.h"
#include "shell/MainWindow.h"
#include "store/schema/AppDatabase.h"
#include "support/AppWindowFixture.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace welmora;
using protocols::ProtocolWizard;

namespace {

// The main window closed while the handover wizard is open over it.
class WizardWindowCloseTest : public test::AppWindowFixture {
protected:
    ProtocolWizard* wizard() const
    {
        return find<ProtocolWizard>(QStringLiteral("protocolWizard"));
    }

    // The wizard on its second step, with its draft made.
    void openOnConditions()
    {
        const store::Client client = test::await(
            services().clients.create(QStringLiteral("Anna Nowak"), QStringLiteral("600 100 200")));
        const store::Vehicle vehicle = test::await(services().vehicles.create(
            QStringLiteral("WX 1234A"), QStringLiteral("Skoda"), QStringLiteral("Octavia")));
        views::spawn(shell(), services().protocolEntrances().openIssueWizard(shell()));
        ASSERT_EVENTUALLY(wizard());
        wizard()->state().chooseClient(client);
        wizard()->state().chooseVehicle(vehicle);
        // Moves on through the state, not the button. The draft is made on this way, so its id is
        // read only after the step has changed.
        views::spawn(wizard(), wizard()->state().next());
        ASSERT_EVENTUALLY(wizard()->state().step() == 1);
        draftId = wizard()->state().draft()->id();
    }

    // Types the mileage and picks the return date; the autosave is still pending.
    void editWithoutPause()
    {
        auto* mileage = find<QLineEdit>(QStringLiteral("mileageField"));
        ASSERT_TRUE(mileage);
        QTest::keyClicks(mileage, QStringLiteral("15300"));
        clickOn(QStringLiteral("returnPreset7"));
        // A running timer shows that the edits still wait to be stored. A pause before the close
        // could let the autosave run first, and the test would prove nothing about closing.
        ASSERT_TRUE(wizard()->state().autosaveTimer()->isActive());
        ASSERT_TRUE(wizard()->state().hasUnsavedChanges());
    }

    // Needs a draft. The window has to stay visible until the dialog is answered.
    void closeAndExpectQuestion()
    {
        mainWindow()->close();
        ASSERT_EVENTUALLY(find(QStringLiteral("leaveDraftDialog")) &&
                          find(QStringLiteral("leaveDraftDialog"))->isVisible());
        EXPECT_TRUE(mainWindow()->isVisible());
    }

    store::Protocol stored() { return test::await(services().protocols.getById(draftId)); }

    // Kept apart from the wizard, so that stored() still works once the window is closed.
    QString draftId;
};

}  // namespace

TEST_F(WizardWindowCloseTest, KeepingStoresTheTypingAndTheDateOfTheLastMoments)
{
    openOnConditions();
    editWithoutPause();
    // Read before the close, while the wizard is sure to be there.
    const std::optional<store::DateTime> date = wizard()->state().expectedReturn();
    ASSERT_TRUE(date);
    EXPECT_EQ(*date, protocols::presetReturnDate(clock().nowLocal(), 7));

    closeAndExpectQuestion();
    clickOn(QStringLiteral("leaveKeep"));
    ASSERT_EVENTUALLY(!mainWindow()->isVisible());
    const store::Protocol kept = stored();
    EXPECT_EQ(kept.status(), store::ProtocolStatus::draft);
    EXPECT_EQ(kept.mileageKm(), 15300);
    EXPECT_EQ(kept.expectedReturnAt(), date);
}

TEST_F(WizardWindowCloseTest, StayingKeepsBothAndDiscardingDeletesTheDraft)
{
    openOnConditions();
    editWithoutPause();

    closeAndExpectQuestion();
    clickOn(QStringLiteral("leaveCancel"));
    // Passes whether the dialog is deleted or just hidden.
    ASSERT_EVENTUALLY(!find(QStringLiteral("leaveDraftDialog")) ||
                      !find(QStringLiteral("leaveDraftDialog"))->isVisible());
    QTest::qWait(20);  // staying closes nothing later either
    EXPECT_TRUE(mainWindow()->isVisible());
    ASSERT_TRUE(wizard());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("mileageField"))->text(), QStringLiteral("15300"));

    // The second close must ask again: cancelling the first is no answer for later ones.
    closeAndExpectQuestion();
    clickOn(QStringLiteral("leaveDiscard"));
    ASSERT_EVENTUALLY(!mainWindow()->isVisible());
    EXPECT_TRUE(test::await(database().select(QStringLiteral("SELECT id FROM protocols"))).empty());
}

TEST_F(WizardWindowCloseTest, BeforeThereIsADraftTheWindowClosesWithoutAQuestion)
{
    // No client or vehicle is chosen, so there is no draft to ask about.
    views::spawn(shell(), services().protocolEntrances().openIssueWizard(shell()));
    ASSERT_EVENTUALLY(wizard());
    mainWindow()->close();
    ASSERT_EVENTUALLY(!mainWindow()->isVisible());
    EXPECT_FALSE(find(QStringLiteral("leaveDraftDialog")));
}

TEST_F(WizardWindowCloseTest, AnEditOfTheDateAloneIsAutosaved)
{
    openOnConditions();
    clickOn(QStringLiteral("returnPreset3"));
    ASSERT_TRUE(wizard()->state().autosaveTimer()->isActive());
    // Both must hold: while a save is under way, the row may still carry the old date.
    ASSERT_EVENTUALLY(!wizard()->state().hasUnsavedChanges() && !wizard()->state().isSaving());
    EXPECT_EQ(stored().expectedReturnAt(), protocols::presetReturnDate(clock().nowLocal(), 3));
}
