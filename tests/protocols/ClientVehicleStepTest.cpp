/*
 * Drives the client and vehicle step of the issue wizard through its real widgets and checks what
 * lands in the wizard's state. A typical test seeds clients and vehicles, opens the wizard, waits
 * for what the step loads, then types and clicks and reads wizard()->state(). The two pickers
 * share one set of helpers, told apart by the prefix "client" or "vehicle". Data arrives
 * asynchronously, so seeding comes before opening and widgets are waited for before use. The
 * navigator's depth tells what is on top: 0 without the wizard, 1 with the wizard alone, more
 * while a dialog is open.
 */
#include "protocols/core/VehicleStatusBoard.h"
#include "protocols/ui/ProtocolWizard.h"
#include "protocols/ui/SearchablePicker.h"
#include "support/PartyPicker.h"
#include "support/WizardFixture.h"
#include "views/async/Spawn.h"
#include "views/widgets/ErrorPanel.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace welmora;
using protocols::ProtocolWizard;
using protocols::SearchablePicker;
using test::await;
using test::waitUntil;

namespace {

class ClientVehicleStepTest : public test::WizardFixture {
protected:
    void SetUp() override { base = host(new QWidget); }

    // Searched anew on each call instead of cached, because a test may open more than one wizard
    // in turn. Null until one is in the navigator's tree.
    ProtocolWizard* wizard() const { return navigator->findChild<ProtocolWizard*>(); }

    // Returns as soon as the wizard exists, which may be before its lists and vehicle statuses
    // have arrived. Callers that depend on those wait for them separately.
    void openIssue()
    {
        views::spawn(base, services->protocolEntrances().openIssueWizard(base));
        ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr; }));
    }

    // Builds the object name from the prefix, so "client" finds "clientPicker". Renaming the
    // widget breaks the lookup, not the build.
    SearchablePicker* picker(const char* prefix) const
    {
        return navigator->findChild<SearchablePicker*>(QString::fromLatin1(prefix) +
                                                       QStringLiteral("Picker"));
    }

    // The picker's search field on screen.
    QLineEdit* search(const char* prefix) const
    {
        // Null is a useful answer here: tests wait for a non-null field as the sign that a list is
        // ready, and expect null where the picker has nothing to search.
        return test::pickerSearch(navigator.get(), QString::fromLatin1(prefix));
    }

    // Types `text` into the picker and clicks its first option.
    void pick(const char* prefix, const QString& text)
    {
        test::pickByClick(navigator.get(), QString::fromLatin1(prefix), text);
    }

    // The confirmation dialog on screen; a dialog of an earlier round may
    // still wait for its deletion.
    QWidget* shownQuestion() const
    {
        // Visibility tells the open dialog from a closed one that still sits in the tree under the
        // same name. Null means that no question is being asked.
        for (auto* d :
             navigator->findChildren<QWidget*>(QStringLiteral("unavailableVehicleDialog"))) {
            if (d->isVisible()) {
                return d;
            }
        }
        return nullptr;
    }

    // The widget the wizard is opened from. It is set anew for each test, before the test body
    // runs.
    QWidget* base = nullptr;
};

// A vehicle exists but no client, so one picker must show its empty state while the other works as
// usual.
TEST_F(ClientVehicleStepTest, WithNoClientsThePickerOffersOnlyToAddOne)
{
    addVehicle();
    openIssue();
    // The hint is waited for, as it appears only after the step has been built. The checks on the
    // client picker below rely on that wait.
    ASSERT_TRUE(waitUntil(
        [&] { return navigator->findChild<QLabel*>(QStringLiteral("clientHint")) != nullptr; }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("clientHint"))->text(),
              QStringLiteral("Nie masz jeszcze żadnych klientów w bazie."));
    EXPECT_EQ(search("client"), nullptr);
    EXPECT_TRUE(find<QWidget>(QStringLiteral("clientCreate")));
    ASSERT_TRUE(waitUntil([&] { return search("vehicle") != nullptr; }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("vehicleHint"))->text(),
              QStringLiteral("Wyszukaj po numerze rejestracyjnym."));
}

TEST_F(ClientVehicleStepTest, AVehicleOutTodayIsChosenOnlyWhenConfirmed)
{
    addClient();
    const store::Vehicle out = addVehicle(QStringLiteral("KR 7788C"));
    openIssue();
    // Told after the wizard's own fleet stream, so no later snapshot replaces it.
    ASSERT_TRUE(waitUntil([&] { return wizard()->streams().statuses->isKnown(); }));
    // This entry alone makes the vehicle count as out, since no handover was seeded for it.
    wizard()->streams().statuses->setStatuses({{out.id(), store::VehicleFleetStatus::issued}});
    struct Case {
        const char* answer;
        bool chosen;
    };
    // The refusal has to come first: it leaves the vehicle unset, so the second round can pick the
    // same one again. The accepted round ends the loop with the vehicle chosen, which the check
    // after it needs.
    for (const Case c : {Case{"unavailableOther", false}, Case{"unavailableAnyway", true}}) {
        pick("vehicle", QStringLiteral("7788"));
        // A dialog of the earlier round may still wait for its deletion.
        QWidget* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (auto* d :
                 navigator->findChildren<QWidget*>(QStringLiteral("unavailableVehicleDialog"))) {
                if (d->isVisible()) {
                    dialog = d;
                }
            }
            return dialog != nullptr;
        }));
        // The expected opening is exactly 38 characters long, so only that part of the text is
        // compared. Changing the registration or the status label means changing the number too.
        EXPECT_EQ(
            dialog->findChild<QLabel*>(QStringLiteral("unavailableVehicleText"))->text().left(38),
            QStringLiteral("KR 7788C ma obecnie status \"U klienta\""));
        if (c.chosen) {
            shot(QStringLiteral("party-step-unavailable"));
        }
        QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(c.answer)),
                          Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
        // Runs what the closing dialog left queued before the state is read. In the refused round
        // nothing changes that could be waited for, so a choice arriving late would otherwise go
        // unnoticed.
        QCoreApplication::processEvents();
        EXPECT_EQ(wizard()->state().vehicle().has_value(), c.chosen) << c.answer;
        // Empties the field so that the next round types into a clean search instead of appending
        // to the old text.
        if (!c.chosen) {
            search("vehicle")->clear();
        }
    }
    EXPECT_TRUE(find<QWidget>(QStringLiteral("vehicleChosen")));
}

TEST_F(ClientVehicleStepTest, TheFleetTellsWhichVehiclesAreOutToday)
{
    addClient();
    // Seeded as the fleet knows them: a handover without a return, a
    // reservation and a service under way now, and a reservation of tomorrow.
    addClosedIssue(12500, QStringLiteral("KR 1001A"), QStringLiteral("Jan Kowalski"));
    // One reading of the fixture's clock serves all the reservations, so their offsets share the
    // same base.
    const store::DateTime now = clock->now();
    // The hours are offsets from now: -1 and 3 give a term that began an hour ago and ends in
    // three, so it is under way, while 24 and 30 give one that has not begun. Each creation is
    // awaited, so all are stored before the wizard opens.
    const auto reserve = [&](const QString& registration, store::ReservationKind kind,
                             int fromHours, int toHours) {
        const store::Vehicle v = addVehicle(registration);
        await(services->reservations.create(v.id(), kind, now.addSecs(fromHours * 3600),
                                            now.addSecs(toHours * 3600), QStringLiteral("Termin")));
    };
    reserve(QStringLiteral("KR 1002B"), store::ReservationKind::reservation, -1, 3);
    reserve(QStringLiteral("KR 1003C"), store::ReservationKind::service, -2, 5);
    reserve(QStringLiteral("KR 1004D"), store::ReservationKind::reservation, 24, 30);
    openIssue();
    ASSERT_TRUE(waitUntil([&] { return wizard()->streams().statuses->isKnown(); }));
    ASSERT_TRUE(waitUntil([&] { return search("vehicle") != nullptr; }));
    // Qt gives keyboard focus only within the active window, so the window is activated before the
    // field is focused.
    QApplication::setActiveWindow(navigator.get());
    search("vehicle")->setFocus();
    QTest::keyClicks(search("vehicle"), QStringLiteral("KR 100"));
    // All four registrations start with "KR 100", so four options prove that vehicles which are
    // out are still listed. The question comes only on choosing one.
    ASSERT_TRUE(waitUntil([&] { return picker("vehicle")->optionIds().size() == 4; }));
    // The panel opened while typing is as tall as the rows it lists.
    QCoreApplication::processEvents();
    // Adds up the heights the visible rows ask for, not the heights they got, since squeezed rows
    // would make a panel that is too short look right. The panel may be taller than the sum, which
    // leaves room for margins.
    int rows = 0;
    for (auto* row : find<QWidget>(QStringLiteral("vehicleOptions"))
                         ->findChildren<QWidget*>(QStringLiteral("pickerOption"))) {
        rows += row->isVisible() ? row->sizeHint().height() : 0;
    }
    EXPECT_GE(find<QWidget>(QStringLiteral("vehicleOptions"))->height(), rows);
    shot(QStringLiteral("party-step-fleet-options"));
    search("vehicle")->clear();
    struct Case {
        const char* search;
        const char* question;  // the start of the dialog's text, or none
    };
    // The case without a question must stay last: it leaves a vehicle chosen, while the others
    // refuse and so keep the search available for the next round.
    const Case cases[] = {
        {"1001", "KR 1001A ma obecnie status \"U klienta\""},
        {"1002", "KR 1002B ma obecnie status \"Zarezerwowany\""},
        {"1003", "KR 1003C ma obecnie status \"Serwis\""},
        {"1004", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        ASSERT_TRUE(waitUntil([&] { return wizard()->streams().statuses->isKnown(); }));
        pick("vehicle", QString::fromLatin1(c.search));
        if (!c.question) {
            ASSERT_TRUE(waitUntil([&] { return wizard()->state().vehicle().has_value(); }));
            // Checked only after the vehicle is set, so the absence of a dialog is not just a
            // dialog that has yet to open.
            EXPECT_EQ(shownQuestion(), nullptr);
            EXPECT_EQ(wizard()->state().vehicle()->registrationNumber(),
                      QStringLiteral("KR 1004D"));
            continue;
        }
        QWidget* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = shownQuestion()) != nullptr; }));
        const QString question = QString::fromUtf8(c.question);
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("unavailableVehicleText"))
                      ->text()
                      .left(question.size()),
                  question);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("unavailableOther")),
                          Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(wizard()->state().vehicle().has_value());
        search("vehicle")->clear();
    }
}

TEST_F(ClientVehicleStepTest, AVehicleAddedFromTheStepIsChosenAtOnce)
{
    addClient();
    openIssue();
    wizard()->streams().statuses->setStatuses({});
    ASSERT_TRUE(waitUntil([&] {
        return navigator->findChild<QWidget*>(QStringLiteral("vehicleCreate")) != nullptr;
    }));
    QTest::mouseClick(find<QWidget>(QStringLiteral("vehicleCreate")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return navigator->findChild<QWidget*>(QStringLiteral("vehicleFormDialog")) != nullptr;
    }));
    // Typed in lower case on purpose: "po 4455" has to come back from the form as "PO 4455".
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("vehicleRegistration")),
                     QStringLiteral("po 4455"));
    click(QStringLiteral("vehicleFormSave"));
    ASSERT_TRUE(waitUntil([&] { return wizard()->state().vehicle().has_value(); }));
    EXPECT_EQ(wizard()->state().vehicle()->registrationNumber(), QStringLiteral("PO 4455"));
    // Depth 1 means that the form has closed and that no confirmation dialog took its place.
    EXPECT_EQ(navigator->depth(), 1) << "no question for a vehicle made just now";
}

TEST_F(ClientVehicleStepTest, ChoosingShowsTheChoiceAndZmienBringsTheSearchBack)
{
    addClient();
    addVehicle();
    openIssue();
    pick("client", QStringLiteral("600 100"));
    ASSERT_TRUE(waitUntil([&] { return wizard()->state().client().has_value(); }));
    pick("vehicle", QStringLiteral("octavia"));
    ASSERT_TRUE(waitUntil([&] { return wizard()->state().vehicle().has_value(); }));
    ASSERT_TRUE(waitUntil(
        [&] { return navigator->findChild<QWidget*>(QStringLiteral("vehicleTag")) != nullptr; }));
    shot(QStringLiteral("party-step-chosen"));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("wizardNext"))->isEnabled());
    // The state and the button are checked right after the click, without a wait, so clearing the
    // client has to take effect within the click itself. Only the return of the search field may
    // come later.
    click(QStringLiteral("clientChange"));
    EXPECT_FALSE(wizard()->state().client().has_value());
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("wizardNext"))->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return search("client") != nullptr; }));
}

// The results float over what lies below the search: the vehicle card stays
// where it was while they are open, at every window size. Tab reaches the
// search, Down walks into the results, Escape closes them and leaves the
// focus in the field, Enter takes the highlighted client.
TEST_F(ClientVehicleStepTest, TheClientResultsFloatAndAClientIsPickedByKeyboardAlone)
{
    // "nowa" matches Nowak and Nowakowski but not Nowicka, which gives the two results expected
    // below.
    addClient(QStringLiteral("Anna Nowak"));
    addClient(QStringLiteral("Piotr Nowakowski"));
    addClient(QStringLiteral("Zofia Nowicka"));
    addVehicle();
    openIssue();
    ASSERT_TRUE(waitUntil([&] { return search("client") && search("vehicle"); }));
    QApplication::setActiveWindow(navigator.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(navigator.get()));

    QLineEdit* field = search("client");
    // Tab from the top of the step, as a user starting with the keyboard.
    navigator->topContent()->setFocus(Qt::TabFocusReason);
    // Each Tab goes to whichever widget has the focus at that moment, as real typing would. The
    // limit of 40 ends the loop if the focus never gets to the field.
    for (int i = 0; i < 40 && QApplication::focusWidget() != field; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), field) << "Tab does not reach the client search";

    SearchablePicker* clients = picker("client");
    QWidget* vehicleCard = picker("vehicle");
    for (const QSize size : {QSize(1100, 680), QSize(1280, 800), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        navigator->resize(size);
        // Undoes the previous round, which ended with text in the field and the panel open, so
        // that the resting position is measured with the panel closed.
        field->clear();
        QTest::keyClick(field, Qt::Key_Escape);
        test::deliverPosted();  // the new size and the closed panel are laid out
        ASSERT_FALSE(clients->optionsPanel()->isVisible());
        // Measured anew for each size, because resizing may move the card by itself. Only a shift
        // between closed and open counts.
        const QPoint closed = vehicleCard->mapTo(navigator.get(), QPoint());
        QTest::keyClicks(field, QStringLiteral("nowa"));
        QFrame* panel = clients->optionsPanel();
        ASSERT_TRUE(waitUntil([&] { return panel && panel->isVisible(); }));
        test::deliverPosted();  // a relayout the panel would cause has run
        EXPECT_EQ(vehicleCard->mapTo(navigator.get(), QPoint()), closed);
        // Under the field, over the card below it.
        const QRect fieldBox(field->mapTo(navigator.get(), QPoint()), field->size());
        const QRect panelBox(panel->mapTo(navigator.get(), QPoint()), panel->size());
        EXPECT_GE(panelBox.top(), fieldBox.bottom());
        // QRect::bottom() is top plus height minus one, so a field at 100 with height 40 has its
        // bottom at 139. A panel directly below starts at 140, a difference of 1, and up to 151 is
        // accepted.
        EXPECT_LE(panelBox.top() - fieldBox.bottom(), 12);
        // The overlap proves that the panel covers the card instead of opening in free space,
        // where an unmoved card would prove little.
        EXPECT_TRUE(panelBox.intersects(QRect(closed, vehicleCard->size())));
        EXPECT_EQ(clients->optionIds().size(), 2);
        shot(QStringLiteral("party-step-results-%1").arg(size.width()));
    }

    // Continues from the last round, with the panel open on two results. This Down highlights the
    // first row, and Escape keeps that highlight for the reopening below.
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(clients->optionsPanel()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(wizard(), navigator->findChild<ProtocolWizard*>()) << "Escape left the wizard";
    // Down opens the list again on the highlighted row; the next Down moves on.
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_TRUE(clients->optionsPanel()->isVisible());
    QTest::keyClick(field, Qt::Key_Down);
    // Index 1 is the row reached by the second move. The id is read before Enter, while the
    // results are still listed.
    const QString second = clients->optionIds().value(1);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return wizard()->state().client().has_value(); }));
    EXPECT_EQ(wizard()->state().client()->id(), second);
}

TEST_F(ClientVehicleStepTest, OnceTheDraftExistsTheChoicesCannotChange)
{
    const store::Client client = addClient();
    const store::Vehicle vehicle = addVehicle();
    openIssue();
    // Sets both choices directly in the state, as picking them is not the subject here. Going
    // forward to step 1 and back again is what brings the step up with its choices fixed.
    wizard()->state().chooseClient(client);
    wizard()->state().chooseVehicle(vehicle);
    click(QStringLiteral("wizardNext"));
    ASSERT_TRUE(waitUntil([&] { return wizard()->state().step() == 1; }));
    click(QStringLiteral("wizardBack"));
    ASSERT_TRUE(waitUntil([&] { return wizard()->state().step() == 0; }));
    QCoreApplication::processEvents();
    // findChildren also returns hidden widgets, so the buttons must be gone from the tree, not
    // merely invisible.
    EXPECT_TRUE(navigator->findChildren<QWidget*>(QStringLiteral("clientChange")).isEmpty());
    EXPECT_TRUE(navigator->findChildren<QWidget*>(QStringLiteral("vehicleCreate")).isEmpty());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("clientChosen")));
}

}  // namespace

// Renaming a table makes reading that one list fail while the other still loads. Each round
// renames it back before trying again, so the next round starts with both tables in place.
TEST_F(ClientVehicleStepTest, AListThatCannotBeReadShowsItsErrorAndATryAgain)
{
    addClient();
    addVehicle();
    const struct {
        const char* table;
        const char* failed;
        const char* fine;
        const char* message;
    } cases[] = {
        {"clients", "client", "vehicle", "Nie udało się wczytać listy klientów."},
        {"vehicles", "vehicle", "client", "Nie udało się wczytać listy pojazdów."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table);
        execute(QStringLiteral("ALTER TABLE %1 RENAME TO %1_away").arg(table));
        openIssue();
        // The panel's name is the plural of the prefix plus a suffix: "client" gives
        // "clientsLoadError".
        const QString panelName = QString::fromLatin1(c.failed) + QStringLiteral("sLoadError");
        auto shownPanel = [&]() -> views::ErrorPanel* {
            for (auto* panel : navigator->findChildren<views::ErrorPanel*>(panelName)) {
                // isVisibleTo asks whether the panel would show whenever the navigator does, so
                // the answer does not depend on the window itself being on screen.
                if (panel->isVisibleTo(navigator.get())) {
                    return panel;
                }
            }
            return nullptr;
        };
        ASSERT_TRUE(waitUntil([&] { return shownPanel() != nullptr; }));
        EXPECT_EQ(shownPanel()->messageLabel()->text(), QString::fromUtf8(c.message));
        EXPECT_FALSE(picker(c.failed)->isVisibleTo(navigator.get()))
            << "no picker that reads as an empty list";
        ASSERT_TRUE(waitUntil([&] { return search(c.fine) != nullptr; }));
        shot(QStringLiteral("wizard-step0-list-error-") + table);

        // The table has to be back before the retry button is clicked, since the click reads the
        // list again.
        execute(QStringLiteral("ALTER TABLE %1_away RENAME TO %1").arg(table));
        ASSERT_TRUE(shownPanel()->retryButton());
        QTest::mouseClick(shownPanel()->retryButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return search(c.failed) != nullptr; }));
        EXPECT_FALSE(shownPanel());
        const bool clients = table == QLatin1String("clients");
        pick(c.failed, clients ? QStringLiteral("nowak") : QStringLiteral("1234"));
        EXPECT_TRUE(clients ? wizard()->state().client().has_value()
                            : wizard()->state().vehicle().has_value());
        navigator->pop();
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 0; }));
        // Deletes the popped wizard now instead of at some later event loop pass. Otherwise
        // wizard() could still find it in the next round, and openIssue would return before the
        // new one exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
