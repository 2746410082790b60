#include "protocols/core/ReturnDateRules.h"
#include "protocols/ui/AmendmentDialog.h"
#include "protocols/ui/ClosingSuccessBanner.h"
#include "protocols/ui/ProtocolDetailsScreen.h"
#include "protocols/ui/ProtocolWizard.h"
#include "protocols/ui/SignaturePad.h"
#include "protocols/ui/SignatureStep.h"
#include "support/PartyPicker.h"
#include "support/TabWalk.h"
#include "support/Typing.h"
#include "support/WizardFixture.h"
#include "views/async/Spawn.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>

using namespace welmora;
using namespace welmora::protocols;
using test::await;
using test::waitUntil;

namespace {

// The protocol screens driven from the keyboard alone: Tab and Shift+Tab to
// move, Space on buttons and chips, Enter in dialogs, Escape to leave. The
// one exception is the client's signature, drawn by hand as it must be.
class ProtocolKeyboardTest : public test::WizardFixture {
protected:
    void SetUp() override
    {
        base = host(new QWidget);
        QApplication::setActiveWindow(navigator.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(navigator.get()));
    }

    ProtocolWizard* wizard() const { return navigator->findChild<ProtocolWizard*>(); }

    static QWidget* focused() { return QApplication::focusWidget(); }

    // A key typed where the focus is.
    void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = focused() ? focused() : static_cast<QWidget*>(navigator.get());
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    void typeText(const QString& text)
    {
        ASSERT_TRUE(focused());
        test::typeText(focused(), text);
    }

    static bool focusIn(const QString& name) { return test::focusIsIn(name); }

    // Tab (or Shift+Tab) until the focus is in the widget named `name`.
    bool tabTo(const QString& name, bool forward = true)
    {
        if (!focused()) {
            // A rebuilt screen deleted what had the focus: Tab starts from the screen.
            navigator->topContent()->setFocus(Qt::TabFocusReason);
        }
        for (int i = 0; i < 120; ++i) {
            if (focusIn(name)) {
                return true;
            }
            type(forward ? Qt::Key_Tab : Qt::Key_Backtab);
        }
        return focusIn(name);
    }

    // Tabs to the button and presses Space on it.
    void press(const QString& name)
    {
        ASSERT_TRUE(tabTo(name)) << name.toStdString();
        type(Qt::Key_Space);
    }

    void nextTo(int step)
    {
        press(QStringLiteral("wizardNext"));
        ASSERT_TRUE(waitUntil([&] { return wizard()->state().step() == step; }))
            << wizard()->state().error().value_or(QString()).toStdString();
    }

    // Types into a picker's search and takes its first option with the arrow and Enter.
    void pick(const QString& prefix, const QString& text)
    {
        // The search takes the focus as its screen gives it; Tab does not reach
        // it reliably here yet (see the picker's focus chain).
        QPointer<QLineEdit> field;
        test::typeInPicker(navigator.get(), prefix, text, field, Qt::TabFocusReason);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(focused(), field.data());
        type(Qt::Key_Down);
        type(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return test::pickerShowsChoice(navigator.get(), prefix); }));
    }

    static void sendMouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons held)
    {
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    // The client signs: one stroke across the pad.
    void sign()
    {
        SignaturePad* pad = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            auto* step = navigator->findChild<SignatureStep*>();
            pad = step ? step->pad() : nullptr;
            return pad != nullptr;
        }));
        const std::vector<QPointF> points{{40, 120}, {90, 60}, {140, 130}, {200, 70}};
        sendMouse(pad, QEvent::MouseButtonPress, points.front(), Qt::LeftButton);
        for (const QPointF& p : points) {
            sendMouse(pad, QEvent::MouseMove, p, Qt::LeftButton);
        }
        sendMouse(pad, QEvent::MouseButtonRelease, points.back(), Qt::NoButton);
        ASSERT_FALSE(pad->isEmpty());
    }

    void closeAndWait()
    {
        press(QStringLiteral("closeProtocol"));
        ASSERT_TRUE(
            waitUntil([&] { return navigator->findChild<ClosingSuccessBanner*>(); }, 60000));
    }

    bool dialogShown(const QString& name) const
    {
        auto* w = navigator->findChild<QWidget*>(name);
        return w && w->isVisibleTo(navigator.get());
    }

    // Tab to "Dodaj korektę" and Space on it.
    void openAmendment()
    {
        ASSERT_TRUE(tabTo(QStringLiteral("amendButton")));
        type(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return dialogShown(QStringLiteral("amendmentDialog")); }));
    }

    // The details of `id`, loaded, with the focus where the screen put it.
    ProtocolDetailsScreen* openDetails(const QString& id)
    {
        views::spawn(base, ProtocolDetailsScreen::open(base, *services, id));
        ProtocolDetailsScreen* screen = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            screen = navigator->findChild<ProtocolDetailsScreen*>();
            return screen && !screen->isLoading() && dialogShown(QStringLiteral("amendButton"));
        }));
        return screen;
    }

    QWidget* base = nullptr;
};

}  // namespace

TEST_F(ProtocolKeyboardTest, AHandoverFromThePartiesToTheClosing)
{
    const store::Client client = addClient();
    const store::Vehicle vehicle = addVehicle();
    views::spawn(base, services->protocolEntrances().openIssueWizard(base));
    ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr; }));

    pick(QStringLiteral("client"), QStringLiteral("nowak"));
    pick(QStringLiteral("vehicle"), QStringLiteral("1234"));
    nextTo(1);
    const QString id = wizard()->state().draft()->id();

    ASSERT_TRUE(tabTo(QStringLiteral("mileageField")));
    typeText(QStringLiteral("15300"));

    // "Inna data": the calendar takes the arrows, Enter sets the day.
    const ReturnDatePickerRange range = returnDatePickerRange(std::nullopt, clock->nowLocal());
    press(QStringLiteral("returnOtherDate"));
    ASSERT_TRUE(waitUntil([&] { return dialogShown(QStringLiteral("returnDatePicker")); }));
    // The days' grid of the calendar, not its month and year controls.
    ASSERT_TRUE(tabTo(QStringLiteral("qt_calendar_calendarview")));
    type(Qt::Key_Right);
    type(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !dialogShown(QStringLiteral("returnDatePicker")); }));
    EXPECT_EQ(wizard()->state().expectedReturn(), returnDateOn(range.initial.addDays(1)));
    EXPECT_TRUE(focusIn(QStringLiteral("returnOtherDate"))) << "the focus is back where it was";

    // Escape asks about the draft; Escape again goes back to filling it in.
    type(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return dialogShown(QStringLiteral("leaveDraftDialog")); }));
    type(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !dialogShown(QStringLiteral("leaveDraftDialog")); }));
    EXPECT_TRUE(wizard()->isVisible());

    nextTo(2);
    nextTo(3);
    sign();
    closeAndWait();

    const store::Protocol stored = storedProtocol(id);
    EXPECT_EQ(stored.status(), store::ProtocolStatus::finalized);
    EXPECT_EQ(stored.kind(), store::ProtocolKind::issue);
    EXPECT_EQ(stored.clientId(), client.id());
    EXPECT_EQ(stored.vehicleId(), vehicle.id());
    EXPECT_EQ(stored.mileageKm(), 15300);
    EXPECT_EQ(stored.expectedReturnAt(), returnDateOn(range.initial.addDays(1)));
    EXPECT_TRUE(stored.signaturePngPath().has_value());
}

TEST_F(ProtocolKeyboardTest, AReturnOfAClosedHandover)
{
    const store::Protocol issue = addClosedIssue(12500);
    views::spawn(base, services->protocolEntrances().openReturnWizard(base, issue.id()));
    ASSERT_TRUE(waitUntil([&] { return wizard() && wizard()->state().step() == 1; }));

    // Lower than at the handover: refused, and the banner goes once it is right.
    ASSERT_TRUE(tabTo(QStringLiteral("mileageField")));
    typeText(QStringLiteral("1250"));
    press(QStringLiteral("wizardNext"));
    ASSERT_TRUE(waitUntil([&] { return wizard()->state().error().has_value(); }));
    EXPECT_EQ(wizard()->state().step(), 1);
    ASSERT_TRUE(tabTo(QStringLiteral("mileageField")));
    type(Qt::Key_End);
    typeText(QStringLiteral("7"));
    EXPECT_FALSE(wizard()->state().error().has_value());
    ASSERT_TRUE(tabTo(QStringLiteral("damageNotesField")));
    typeText(QStringLiteral("rysa na zderzaku"));

    nextTo(2);
    const QString id = wizard()->state().draft()->id();
    nextTo(3);
    // The comparison must be confirmed before the closing.
    press(QStringLiteral("returnConfirmation"));
    sign();
    closeAndWait();

    const store::Protocol stored = storedProtocol(id);
    EXPECT_EQ(stored.kind(), store::ProtocolKind::return_);
    EXPECT_EQ(stored.status(), store::ProtocolStatus::finalized);
    EXPECT_EQ(stored.relatedProtocolId(), issue.id());
    EXPECT_EQ(stored.mileageKm(), 12507);
    EXPECT_EQ(stored.damageNotes(), QStringLiteral("rysa na zderzaku"));
}

TEST_F(ProtocolKeyboardTest, AnAmendmentOfAClosedProtocol)
{
    const store::Protocol closed = addClosedIssue(12500);
    ASSERT_TRUE(openDetails(closed.id()));

    // Escape on a dialog closes it and adds nothing.
    openAmendment();
    type(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !dialogShown(QStringLiteral("amendmentDialog")); }));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM amendments"), QStringList{"0"});
    EXPECT_TRUE(waitUntil([&] { return focusIn(QStringLiteral("amendButton")); }))
        << "the focus is back where it was, not on " << test::focusName(focused()).toStdString();

    openAmendment();
    ASSERT_TRUE(waitUntil([&] { return focusIn(QStringLiteral("amendmentPerson")); }));
    // Enter on blank fields is refused with their messages.
    type(Qt::Key_Return);
    EXPECT_TRUE(dialogShown(QStringLiteral("amendmentPersonProblem")));
    typeText(QStringLiteral("Jan Kowalski"));
    EXPECT_FALSE(dialogShown(QStringLiteral("amendmentPersonProblem")));
    type(Qt::Key_Tab);
    ASSERT_TRUE(focusIn(QStringLiteral("amendmentReason")));
    typeText(QStringLiteral("odczyt przebiegu z licznika"));
    type(Qt::Key_Tab);
    ASSERT_TRUE(focusIn(QStringLiteral("amendmentDescription")));
    typeText(QStringLiteral("przebieg 125 000 km"));
    type(Qt::Key_Backtab);
    type(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !dialogShown(QStringLiteral("amendmentDialog")); }));

    ASSERT_TRUE(
        waitUntil([&] { return rows("SELECT COUNT(*) FROM amendments") == QStringList{"1"}; }));
    EXPECT_EQ(rows("SELECT reason, changed_by_name, changes_description FROM amendments"),
              QStringList{"odczyt przebiegu z licznika|Jan Kowalski|przebieg 125 000 km"});
    EXPECT_EQ(snackbar(), QStringLiteral("Korekta została dopisana do protokołu."));
    // The screen shows the correction, drawn anew, and the focus is on the
    // action that opened the dialog, not lost with the old one.
    ASSERT_TRUE(waitUntil([&] { return dialogShown(QStringLiteral("amendmentCard")); }));
    EXPECT_TRUE(focusIn(QStringLiteral("amendButton"))) << test::focusName(focused()).toStdString();
    shot(QStringLiteral("details-focus-after-amendment"));
}

TEST_F(ProtocolKeyboardTest, TabGoesThroughTheDetailsInReadingOrder)
{
    const store::Protocol closed = addClosedIssue(12500);
    ProtocolDetailsScreen* screen = openDetails(closed.id());
    ASSERT_TRUE(screen);
    navigator->findChild<QWidget*>(QStringLiteral("detailsBack"))->setFocus(Qt::TabFocusReason);
    const QStringList order = test::walkTabOrder(screen, screen);
    // The title bar from left to right, then the body (it scrolls by keys)
    // and the client's copy button in it, and round to the back arrow.
    EXPECT_EQ(order,
              (QStringList{"copyButton", "startReturnButton", "amendButton",
                           "protocolDetailsScreen>QScrollArea", "copyButton", "detailsBack"}))
        << order.join(", ").toStdString();
}

TEST_F(ProtocolKeyboardTest, EscapeWhileTheAmendmentIsStoredLosesNothing)
{
    const store::Protocol closed = addClosedIssue(12500);
    ASSERT_TRUE(openDetails(closed.id()));
    openAmendment();
    ASSERT_TRUE(waitUntil([&] { return focusIn(QStringLiteral("amendmentPerson")); }));
    typeText(QStringLiteral("Łucja Żółć"));
    type(Qt::Key_Tab);
    typeText(QStringLiteral("pomyłka w odczycie"));
    type(Qt::Key_Tab);
    typeText(QStringLiteral("przebieg 45 210 km"));
    // Enter in a line starts the storing; Escape comes before it is done.
    type(Qt::Key_Backtab);
    type(Qt::Key_Return);
    auto* dialog = navigator->findChild<AmendmentDialog*>();
    ASSERT_TRUE(dialog && dialog->isSubmitting());
    type(Qt::Key_Escape);
    EXPECT_TRUE(dialogShown(QStringLiteral("amendmentDialog"))) << "a busy dialog stays";
    EXPECT_FALSE(navigator->findChild<QWidget*>(QStringLiteral("amendmentCancel"))->isEnabled());

    ASSERT_TRUE(waitUntil([&] { return !dialogShown(QStringLiteral("amendmentDialog")); }));
    EXPECT_EQ(snackbar(), QStringLiteral("Korekta została dopisana do protokołu."));
    ASSERT_TRUE(waitUntil([&] { return dialogShown(QStringLiteral("amendmentCard")); }));
    EXPECT_EQ(rows("SELECT reason, changed_by_name, changes_description FROM amendments"),
              QStringList{"pomyłka w odczycie|Łucja Żółć|przebieg 45 210 km"});
    EXPECT_TRUE(focusIn(QStringLiteral("amendButton"))) << test::focusName(focused()).toStdString();
}
