/*
 * Drives the state object behind the protocol wizard directly, without widgets, and compares what
 * it reports with what the store holds. The fixture wires a state to the services, answers its
 * leave question from a field, and can bring a new handover to step 1 with its draft made. From
 * there the tests edit fields, fire the autosave timer by hand instead of waiting out its pause,
 * and read the rows back. The answer to the leave question has to be set before the call that asks
 * it.
 */
#include "protocols/core/ProtocolWizardState.h"
#include "store/files/ProtocolFileStore.h"
#include "support/Timers.h"
#include "support/WizardFixture.h"

#include <QSignalSpy>

using namespace welmora;
using protocols::LeaveChoice;
using protocols::ProtocolWizardState;
using protocols::WizardInput;
using store::ProtocolKind;
using test::await;

namespace {

// Wraps a ready value as the coroutine the leave question must return. The choice is taken by
// value, so it lives in the coroutine frame and stays valid after the caller's argument is gone.
QCoro::Task<std::optional<LeaveChoice>> answer(std::optional<LeaveChoice> choice)
{
    co_return choice;
}

class WizardStateTest : public test::WizardFixture {
protected:
    // Builds a state and waits for its start, so a draft or handover named in the input has been
    // loaded, or has failed into error(), before the test looks at it.
    std::unique_ptr<ProtocolWizardState> make(WizardInput input)
    {
        auto state = std::make_unique<ProtocolWizardState>(
            std::move(input),
            protocols::WizardStore{services->protocols, services->photos, services->damageMarkers,
                                   services->clock, services->seams.dataDir});
        // The lambda reads leaveAnswer when the question is asked, not when it is installed, so a
        // test may pick the answer after make(). It captures the fixture, which therefore has to
        // outlive the state.
        state->setLeaveQuestion([this](QString number) {
            askedFor << number;
            return answer(leaveAnswer);
        });
        await(state->start());
        return state;
    }

    // A new handover with its client and vehicle chosen and its draft made.
    std::unique_ptr<ProtocolWizardState> issueOnStep1(
        const QString& registration = QStringLiteral("WX 1234A"))
    {
        auto state = make({});
        state->chooseClient(addClient());
        state->chooseVehicle(addVehicle(registration));
        // Leaving step 0 is what creates the draft, so both parties must be chosen before this
        // call.
        await(state->next());
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(state->step(), 1);
        EXPECT_TRUE(state->draft());
        return state;
    }

    // Runs the pending autosave now and waits until it has finished.
    void fireAutosave(ProtocolWizardState& state)
    {
        // Firing by hand skips the real pause. A save may still be running when this returns,
        // hence the wait before stored rows are read.
        test::fireNow(state.autosaveTimer());
        ASSERT_TRUE(test::waitUntil([&] { return !state.isSaving(); }));
    }

    // Empty stands for a question dismissed without a choice, which is also the default for tests
    // that don't set it.
    std::optional<LeaveChoice> leaveAnswer;
    // Collects the document number passed with each question, so an empty list proves that no
    // question was asked.
    QStringList askedFor;
};

// Step 0 is left twice here. The second pass has to reuse the draft of the first, which the single
// row at the end shows, as another draft would also use up another document number.
TEST_F(WizardStateTest, AHandoverGetsOneDraftWhenStepZeroIsLeft)
{
    auto state = make({});
    EXPECT_FALSE(state->canGoNext());
    state->chooseVehicle(addVehicle());
    EXPECT_FALSE(state->canGoNext()) << "a client is still missing";
    state->chooseClient(addClient());
    ASSERT_TRUE(state->canGoNext());
    await(state->next());
    ASSERT_TRUE(state->draft());
    EXPECT_TRUE(state->draft()->documentNumber().startsWith(QStringLiteral("WYD/")));
    EXPECT_EQ(state->draft()->version(), 1) << "step 0 saves no fields";
    await(state->back());
    EXPECT_EQ(state->step(), 0);
    await(state->next());
    EXPECT_EQ(state->step(), 1);
    EXPECT_EQ(countRows(QStringLiteral("protocols")), 1);
}

// Neither a different client nor an empty choice may change the parties once the draft exists,
// even back on step 0. The client is copied beforehand so that the comparison doesn't depend on
// the state's own value.
TEST_F(WizardStateTest, OnceTheDraftExistsItsPartiesStayFixed)
{
    auto state = issueOnStep1();
    const store::Client before = *state->client();
    await(state->back());
    state->chooseClient(addClient(QStringLiteral("Jan Kowalski")));
    state->chooseClient(std::nullopt);
    EXPECT_EQ(state->client(), before);
    EXPECT_TRUE(state->partiesLocked());
}

// A return takes its parties from the handover, so it skips step 0 and its draft is made one step
// later. The mileage typed before that draft exists must still reach the new row.
TEST_F(WizardStateTest, AReturnStartsOnStepOneAndGetsItsDraftWhenStepOneIsLeft)
{
    const store::Protocol issue = addClosedIssue(12500);
    WizardInput input;
    input.kind = ProtocolKind::return_;
    input.issueProtocolId = issue.id();
    auto state = make(input);
    ASSERT_EQ(state->step(), 1);
    EXPECT_EQ(state->issue(), issue);
    EXPECT_EQ(state->client()->fullName(), QStringLiteral("Anna Nowak"));
    EXPECT_FALSE(state->draft());

    state->setMileageText(QStringLiteral("12499"));
    EXPECT_FALSE(state->autosaveTimer()->isActive()) << "no draft, nothing to autosave";
    await(state->next());
    EXPECT_EQ(state->error(),
              QStringLiteral("Przebieg przy zwrocie (12499 km) jest niższy niż przy wydaniu "
                             "(12500 km) — sprawdź, czy nie brakuje cyfry."));
    // The one row is the handover itself: the refused mileage was caught before a return draft was
    // made.
    EXPECT_EQ(countRows(QStringLiteral("protocols")), 1);

    // The limit is inclusive: 12499 is below the handover's 12500 and refused, while an equal
    // 12500 passes.
    state->setMileageText(QStringLiteral("12500"));
    await(state->next());
    EXPECT_EQ(state->error(), std::nullopt);
    EXPECT_EQ(state->step(), 2);
    ASSERT_TRUE(state->draft());
    EXPECT_TRUE(state->draft()->documentNumber().startsWith(QStringLiteral("ZWR/")));
    EXPECT_EQ(storedProtocol(state->draft()->id()).mileageKm(), 12500);
}

// The first return is made through the service, outside the wizard. The wizard still opens on step
// 1, and the clash comes up when next() tries to create the second draft.
TEST_F(WizardStateTest, ASecondReturnOfOneHandoverIsRefusedOnStepOne)
{
    const store::Protocol issue = addClosedIssue();
    const store::Protocol first = await(services->protocols.createReturnDraft(issue.id()));
    WizardInput input;
    input.kind = ProtocolKind::return_;
    input.issueProtocolId = issue.id();
    auto state = make(input);
    ASSERT_EQ(state->step(), 1);
    await(state->next());
    EXPECT_EQ(state->error(), QStringLiteral("Dla tego wydania istnieje już protokół zwrotu (") +
                                  first.documentNumber() + QStringLiteral(")."));
    EXPECT_EQ(state->step(), 1);
    // The refusal must also end the busy state, or the user could neither try again nor go back.
    EXPECT_FALSE(state->isBusy());
}

TEST_F(WizardStateTest, TextEditsAreSavedOnlyAfterAPause)
{
    auto state = issueOnStep1();
    const QString id = state->draft()->id();
    QTimer* timer = state->autosaveTimer();
    EXPECT_FALSE(timer->isActive());

    state->setMileageText(QStringLiteral("1"));
    ASSERT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 900);
    QTest::qWait(100);  // long enough that a pause not started again shows it
    state->setMileageText(QStringLiteral("12"));
    // After the 100 ms wait an old pause would have at most about 800 ms left, a restarted one
    // close to 900, so 850 tells the two apart.
    EXPECT_GT(timer->remainingTime(), 850) << "every edit starts the pause again";
    EXPECT_EQ(storedProtocol(id).mileageKm(), std::nullopt) << "nothing is written before";
    // This edit joins the pause already running. The draft was created at version 1, so one save
    // for mileage and date together gives version 2.
    state->setExpectedReturn(store::DateTime::local(2026, 3, 20, 18, 0));

    fireAutosave(*state);
    const store::Protocol saved = storedProtocol(id);
    EXPECT_EQ(saved.mileageKm(), 12);
    EXPECT_EQ(saved.expectedReturnAt(), store::DateTime::local(2026, 3, 20, 18, 0));
    EXPECT_EQ(saved.version(), 2) << "one save for both edits";
    EXPECT_EQ(state->lastSaved(), clock->nowLocal());
    EXPECT_FALSE(timer->isActive());
}

TEST_F(WizardStateTest, AChangedReturnDateAloneIsAutosaved)
{
    auto state = issueOnStep1();
    const QString id = state->draft()->id();
    // A first date, a changed date and a cleared one. Clearing comes last because by then a stored
    // date is there to be removed.
    const std::optional<store::DateTime> dates[] = {store::DateTime::local(2026, 3, 20, 18, 0),
                                                    store::DateTime::local(2026, 3, 27, 9, 30),
                                                    std::nullopt};
    for (const std::optional<store::DateTime>& date : dates) {
        SCOPED_TRACE(date ? date->toString().toStdString() : std::string("bez terminu"));
        state->setExpectedReturn(date);
        // Checked before the timer is fired by hand, since firing it would hide an edit that never
        // started the pause.
        ASSERT_TRUE(state->autosaveTimer()->isActive());
        fireAutosave(*state);
        EXPECT_EQ(storedProtocol(id).expectedReturnAt(), date);
        EXPECT_FALSE(state->hasUnsavedChanges());
    }
}

// The edit to 3/4 lands after the save of 1/2 was started, and the end of that save must not mark
// the newer text as stored.
TEST_F(WizardStateTest, AnEditMadeWhileASaveRunsIsSavedAfterIt)
{
    auto state = issueOnStep1();
    const QString id = state->draft()->id();
    state->setFuelText(QStringLiteral("1/2"));
    test::fireNow(state->autosaveTimer());
    state->setFuelText(QStringLiteral("3/4"));
    // The first save may already be done at this point, so the extra tick is sent just when there
    // is a running save for it to meet. The final expectations hold either way.
    if (state->isSaving()) {
        // Its own tick comes while the first save still runs, and is skipped.
        test::fireNow(state->autosaveTimer());
    }
    // Both conditions are needed: between the two saves nothing is being saved, yet the timer is
    // still counting down for the second edit.
    ASSERT_TRUE(
        test::waitUntil([&] { return !state->isSaving() && !state->autosaveTimer()->isActive(); }));
    EXPECT_FALSE(state->hasUnsavedChanges());
    EXPECT_EQ(storedProtocol(id).fuelLevel(), QStringLiteral("3/4"));
}

// Text that is no number and an empty field are treated differently. "12500 k" leaves the stored
// 12500 alone while the fuel text from the same save goes through; an empty field writes null.
TEST_F(WizardStateTest, AnAutosaveOfAHalfTypedMileageKeepsTheStoredOne)
{
    auto state = issueOnStep1();
    const QString id = state->draft()->id();
    state->setMileageText(QStringLiteral("12500"));
    fireAutosave(*state);
    state->setMileageText(QStringLiteral("12500 k"));
    state->setFuelText(QStringLiteral("1/2"));
    fireAutosave(*state);
    EXPECT_EQ(storedProtocol(id).mileageKm(), 12500);
    EXPECT_EQ(storedProtocol(id).fuelLevel(), QStringLiteral("1/2"));
    state->setMileageText(QString());
    fireAutosave(*state);
    EXPECT_EQ(storedProtocol(id).mileageKm(), std::nullopt) << "an empty field clears it";
}

TEST_F(WizardStateTest, AFailedAutosaveSaysNothingAndKeepsTheLastSave)
{
    auto state = issueOnStep1();
    state->setFuelText(QStringLiteral("pełny"));
    fireAutosave(*state);
    const auto savedAt = state->lastSaved();
    // 301 characters is one more than the store accepts for this field, which makes the save fail.
    state->setFuelText(QString(301, u'x'));
    fireAutosave(*state);
    // An autosave runs without the user asking for it, so its failure is not put into error(). The
    // earlier text stays stored.
    EXPECT_EQ(state->error(), std::nullopt);
    EXPECT_EQ(state->lastSaved(), savedAt);
    EXPECT_EQ(storedProtocol(state->draft()->id()).fuelLevel(), QStringLiteral("pełny"));
}

TEST_F(WizardStateTest, KeepingTheDraftStoresTheLastEditsFirst)
{
    auto state = issueOnStep1();
    const QString id = state->draft()->id();
    // A spy records from its creation on, so it has to exist before leave() is called.
    QSignalSpy closes(state.get(), &ProtocolWizardState::closeRequested);
    state->setEquipmentText(QStringLiteral("trójkąt, gaśnica"));
    state->setExpectedReturn(store::DateTime::local(2026, 3, 21, 18, 0));
    ASSERT_TRUE(state->autosaveTimer()->isActive());

    leaveAnswer = LeaveChoice::keep;
    // The edits are still waiting for their pause here. Leaving with keep has to write them itself
    // and stop the timer, and the row remains a draft.
    await(state->leave());
    EXPECT_EQ(askedFor, QStringList{state->draft()->documentNumber()});
    EXPECT_EQ(closes.count(), 1);
    EXPECT_FALSE(state->autosaveTimer()->isActive());
    const store::Protocol kept = storedProtocol(id);
    EXPECT_EQ(kept.equipmentNotes(), QStringLiteral("trójkąt, gaśnica"));
    EXPECT_EQ(kept.expectedReturnAt(), store::DateTime::local(2026, 3, 21, 18, 0));
    EXPECT_EQ(kept.status(), store::ProtocolStatus::draft);
}

// The same overlong text that an autosave passes over in silence must be reported here, because
// closing would lose it. isLeaving() drops back to false, so the user can correct the text and
// leave again.
TEST_F(WizardStateTest, AKeepThatTheStoreRefusesLeavesTheWizardOpenWithTheReason)
{
    auto state = issueOnStep1();
    QSignalSpy closes(state.get(), &ProtocolWizardState::closeRequested);
    state->setFuelText(QString(301, u'x'));
    leaveAnswer = LeaveChoice::keep;
    await(state->leave());
    EXPECT_EQ(closes.count(), 0);
    EXPECT_EQ(state->error(), QStringLiteral("Poziom paliwa jest za długie (maks. 300 znaków)."));
    EXPECT_FALSE(state->isLeaving());
    EXPECT_EQ(state->step(), 1);
}

TEST_F(WizardStateTest, DismissingOrCancellingTheQuestionKeepsTheWizardAsItWas)
{
    auto state = issueOnStep1();
    QSignalSpy closes(state.get(), &ProtocolWizardState::closeRequested);
    // Each pass starts on step 1 and ends there again through next(). Two passes therefore ask two
    // questions, one from each step 0, and the repeated next() calls add no second draft.
    for (std::optional<LeaveChoice> choice :
         {std::optional<LeaveChoice>{}, std::optional<LeaveChoice>{LeaveChoice::cancel}}) {
        leaveAnswer = choice;
        await(state->back());  // step 1 of a handover goes back, no question
        EXPECT_EQ(state->step(), 0);
        await(state->back());  // step 0 leaves
        EXPECT_EQ(state->step(), 0);
        EXPECT_FALSE(state->isLeaving());
        await(state->next());
    }
    EXPECT_EQ(askedFor.size(), 2);
    EXPECT_EQ(closes.count(), 0);
    EXPECT_EQ(countRows(QStringLiteral("protocols")), 1);
}

// With no draft there is nothing to keep or discard, so back() on step 0 closes without asking.
TEST_F(WizardStateTest, WithoutADraftLeavingClosesAtOnce)
{
    auto state = make({});
    QSignalSpy closes(state.get(), &ProtocolWizardState::closeRequested);
    await(state->back());
    EXPECT_EQ(closes.count(), 1);
    EXPECT_TRUE(askedFor.isEmpty());
}

TEST_F(WizardStateTest, DiscardingRemovesTheDraftWithItsPhotosMarkersAndFiles)
{
    auto state = issueOnStep1();
    const QString id = state->draft()->id();
    const QString picked = outsidePath(QStringLiteral("przod.jpg"));
    test::writeFileBytes(picked, "jpeg");
    // The photo's copy belongs to the draft and must go with it. The picked original lies outside
    // and is not among the files expected to vanish.
    const QString copy =
        await(store::ProtocolFileStore(services->seams.dataDir)
                  .copyPhoto(id, picked, store::DateTime::local(2026, 3, 14, 9, 0)));
    await(services->photos.addPhoto(store::PhotoAngle::front, copy, id));
    await(services->damageMarkers.addMarker(id, store::DamageView::left, store::DamageKind::dent,
                                            0.5, 0.5, {}));
    const QString signature = protocolFile(2026, id, QStringLiteral("podpis.png"));
    const QString pdf = protocolFile(2026, id, QStringLiteral("WYD-2026-0001.pdf"));
    // Same protocol id under another year: removal has to cover the draft's folders in both years,
    // not just the current one.
    const QString lastYear = protocolFile(2025, id, QStringLiteral("podpis.png"));
    test::writeFileBytes(signature, "png");
    test::writeFileBytes(pdf, "%PDF");
    test::writeFileBytes(lastYear, "png");
    // Same year but another id, to show that removal is limited to the draft's own folder and
    // doesn't take the whole year.
    const QString stranger = protocolFile(2026, QStringLiteral("other"), QStringLiteral("x.pdf"));
    test::writeFileBytes(stranger, "%PDF");

    leaveAnswer = LeaveChoice::discard;
    QSignalSpy closes(state.get(), &ProtocolWizardState::closeRequested);
    await(state->leave());
    ASSERT_EQ(closes.count(), 1);
    EXPECT_EQ(countRows(QStringLiteral("protocols")), 0);
    EXPECT_EQ(countRows(QStringLiteral("photos")), 0);
    EXPECT_EQ(countRows(QStringLiteral("damage_markers")), 0);
    for (const QString& gone : {copy, signature, pdf, lastYear}) {
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(signature).absolutePath()));
    EXPECT_TRUE(QFileInfo::exists(stranger)) << "another protocol's files stay";
}

TEST_F(WizardStateTest, ADraftClosedMeanwhileCannotBeContinuedNorRenumbered)
{
    auto first = issueOnStep1();
    const QString id = first->draft()->id();
    // Closes the stored protocol behind the wizard's back, so the id handed to the second state no
    // longer belongs to a draft.
    closeDirectly(id);
    WizardInput input;
    input.draftId = id;
    auto state = make(input);
    EXPECT_EQ(state->error(),
              QStringLiteral("Nie udało się wczytać szkicu: DomainValidationException: Ten "
                             "protokół nie jest już szkicem — został zamknięty."));
    EXPECT_EQ(state->step(), 0);
    EXPECT_TRUE(state->loadFailed());
    state->chooseClient(addClient(QStringLiteral("Jan Kowalski")));
    state->chooseVehicle(addVehicle(QStringLiteral("WX 9999")));
    // Both parties are chosen, which is enough on a fresh handover, but the failed load keeps the
    // way forward shut.
    EXPECT_FALSE(state->canGoNext());
    // Called although canGoNext() is false, because next() itself has to refuse. Otherwise it
    // would create a new draft with a new number in place of the closed one.
    await(state->next());
    EXPECT_EQ(countRows(QStringLiteral("protocols")), 1) << "no second numbered draft";
}

// A return without its handover has nothing to build on, so next is blocked. back() must still
// close, or the user would be stuck on the screen.
TEST_F(WizardStateTest, AReturnWhoseHandoverCannotBeReadCanOnlyBeLeft)
{
    WizardInput input;
    input.kind = ProtocolKind::return_;
    input.issueProtocolId = QStringLiteral("brak");
    auto state = make(input);
    EXPECT_EQ(state->error(), QStringLiteral("Nie udało się wczytać protokołu wydania: "
                                             "DomainValidationException: Protokół brak nie "
                                             "istnieje."));
    EXPECT_FALSE(state->canGoNext());
    QSignalSpy closes(state.get(), &ProtocolWizardState::closeRequested);
    await(state->back());
    EXPECT_EQ(closes.count(), 1);
}

TEST_F(WizardStateTest, ContinuingADraftRestoresItsValuesAndSavesStoredTextsAgain)
{
    struct Case {
        const char* fuel;
        bool autosaves;
    };
    for (const Case c : {Case{"1/4", true}, Case{"", false}}) {
        SCOPED_TRACE(c.fuel);
        // Each pass leaves its draft in the same database, so the two vehicles get different
        // registrations.
        auto first = issueOnStep1(c.autosaves ? QStringLiteral("WX 1") : QStringLiteral("WX 2"));
        first->setFuelText(QString::fromUtf8(c.fuel));
        first->setExpectedReturn(store::DateTime::local(2026, 3, 18, 18, 0));
        leaveAnswer = LeaveChoice::keep;
        await(first->leave());

        WizardInput input;
        input.draftId = first->draft()->id();
        auto state = make(input);
        EXPECT_EQ(state->step(), 1);
        EXPECT_EQ(state->fuelText(), QString::fromUtf8(c.fuel));
        EXPECT_EQ(state->expectedReturn(), store::DateTime::local(2026, 3, 18, 18, 0));
        EXPECT_EQ(state->client(), first->client());
        // A restored text such as "1/4" starts the autosave at once. With an empty fuel text
        // nothing is pending, although a return date was restored too, so the date alone doesn't
        // start it.
        EXPECT_EQ(state->autosaveTimer()->isActive(), c.autosaves);
    }
}

TEST_F(WizardStateTest, WhileTheStepIsBusyNothingMovesAndNothingLeaves)
{
    auto state = issueOnStep1();
    QSignalSpy refused(state.get(), &ProtocolWizardState::refusedWhileStepBusy);
    QSignalSpy closes(state.get(), &ProtocolWizardState::closeRequested);
    // Discard is the harshest answer: if a question slipped through, the draft would be deleted
    // and the row count below would show it.
    leaveAnswer = LeaveChoice::discard;
    state->setStepBusy(true);
    EXPECT_FALSE(state->canGoNext());
    EXPECT_FALSE(state->canGoBack());
    await(state->next());
    await(state->back());
    await(state->leave());
    EXPECT_EQ(state->step(), 1);
    EXPECT_EQ(closes.count(), 0);
    EXPECT_TRUE(askedFor.isEmpty());
    // Three calls but two signals: one of the refused calls is turned down without a notice.
    EXPECT_EQ(refused.count(), 2);
    EXPECT_EQ(countRows(QStringLiteral("protocols")), 1);

    state->setStepBusy(false);
    await(state->next());
    EXPECT_EQ(state->step(), 2);
}

}  // namespace
