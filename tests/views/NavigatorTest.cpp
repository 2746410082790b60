/*
 * Opens pages, dialogs and sheets on a Navigator and checks when the coroutine task behind each
 * one completes, and with what. A test keeps the task, closes the route through a pop call, a key,
 * a click or the navigator's destruction, and then takes the outcome with await, where an empty
 * optional means closed without an answer. Further tests cover keyboard focus, the Enter key and
 * the card's place while its content changes size. The spawn test uses the same dialogs to let an
 * error escape from a coroutine that has already been suspended.
 */
#include "support/Await.h"
#include "support/Motion.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/navigation/Snackbar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>
#include <functional>

using namespace welmora::views;
using welmora::test::await;
using welmora::test::waitUntil;

namespace {

// Gives each test a shown navigator of 900 by 600 with a base page; the geometry checks below
// count on a window of that size.
class NavigatorTest : public ::testing::Test {
protected:
    NavigatorTest()
    {
        base = new QLabel(QStringLiteral("Pulpit"));
        navigator = std::make_unique<Navigator>(base);
        navigator->resize(900, 600);
        navigator->show();
    }

    // A dialog's content: a field, as most dialogs have one.
    static QLineEdit* field() { return new QLineEdit; }

    // Handed to the navigator in the constructor; the fixture does not delete it.
    QLabel* base;
    std::unique_ptr<Navigator> navigator;
};

// A screen whose coroutine asks a question and then writes to its members.
class AskingScreen : public QWidget {
public:
    int answer = 0;
    bool resumedAlive = false;

    QCoro::Task<void> ask(Navigator* navigator, QWidget* dialog)
    {
        // The guard lives in the coroutine's frame, not in the screen, so it can still be read
        // after the screen is deleted; it turns null at that moment.
        QPointer<AskingScreen> self(this);
        auto result = co_await navigator->showDialog<int>(dialog);
        // Must come before any use of a member: after the wait, this may point to a deleted
        // screen.
        if (!self) {
            co_return;
        }
        resumedAlive = true;
        // -1 stands for a dialog closed without a result; popWith(dialog, 7) would store 7.
        answer = result.value_or(-1);
    }
};

}  // namespace

TEST_F(NavigatorTest, DialogCompletesWithTheResultGivenToPopWith)
{
    auto* content = field();
    auto task = navigator->showDialog<QString>(content);
    // The dialog opens in the call itself: the depth is already 1 although nobody has awaited the
    // task.
    EXPECT_FALSE(task.isReady());
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(Navigator::of(content), navigator.get());
    EXPECT_TRUE(base->isVisible());  // a dialog leaves the page under it in sight
    auto* card = navigator->findChild<QWidget*>(QStringLiteral("routeCard"));
    // Centres are whole pixels, rounded down (a width of 900 gives 449), so a small difference is
    // allowed.
    EXPECT_LE((card->geometry().center() - navigator->rect().center()).manhattanLength(), 2);

    EXPECT_TRUE(popWith(content, QStringLiteral("Zapisano")));
    EXPECT_EQ(await(std::move(task)), QStringLiteral("Zapisano"));
    EXPECT_EQ(navigator->depth(), 0);
    // A second close of the same, already closed dialog does nothing.
    EXPECT_FALSE(popWith(content, QStringLiteral("jeszcze raz")));
}

TEST_F(NavigatorTest, DismissingGivesNoResult)
{
    struct Case {
        const char* how;
        // Gets both widgets because the key goes to the content and the click to the route around
        // the card; a way that needs neither ignores them.
        std::function<void(QWidget* content, QWidget* route)> dismiss;
    };
    const Case cases[] = {
        {"Escape",
         [](QWidget* content, QWidget*) {
             QTest::keyClick(content, Qt::Key_Escape);
         }},
        {"scrim click",
         [](QWidget*, QWidget* route) {
             // The sheet stands at the right edge, so a point near the top left corner falls on
             // the scrim.
             QTest::mouseClick(route, Qt::LeftButton, {}, {5, 5});
         }},
        {"pop()",
         [this](QWidget*, QWidget*) {
             navigator->pop();
         }},
        {"popNoResult",
         [](QWidget* content, QWidget*) {
             popNoResult(content);
         }},
    };
    for (const Case& c : cases) {
        auto* content = field();
        auto task = navigator->showSheet<int>(content);
        QWidget* route = navigator->findChild<QWidget*>(QStringLiteral("sheetRoute"));
        ASSERT_NE(route, nullptr);
        auto* panel = route->findChild<QWidget*>(QStringLiteral("routeCard"));
        // QRect::right() is the last column inside the rectangle: 899 for a width of 900.
        EXPECT_EQ(panel->geometry().right(), navigator->width() - 1);
        EXPECT_EQ(panel->height(), navigator->height());
        c.dismiss(content, route);
        EXPECT_EQ(await(std::move(task)), std::nullopt) << c.how;
        EXPECT_EQ(navigator->depth(), 0) << c.how;
        // Deletes the closed route now; otherwise findChild in the next round could return the old
        // one by the same name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(NavigatorTest, ClickInsideTheCardDoesNotDismiss)
{
    auto* content = field();
    auto task = navigator->showDialog<int>(content);
    auto* card = navigator->findChild<QWidget*>(QStringLiteral("routeCard"));
    ASSERT_NE(card, nullptr);
    // Qt passes a mouse event that a widget ignores on to its parent, so a click on the card's
    // bare corner could reach the route behind it and count as one on the scrim.
    QTest::mouseClick(card, Qt::LeftButton, {}, {2, 2});
    EXPECT_FALSE(task.isReady());
    popWith(content, 1);
    EXPECT_EQ(await(std::move(task)), 1);
}

TEST_F(NavigatorTest, NonDismissibleDialogIgnoresEscapeAndScrim)
{
    auto* content = field();
    OverlayOptions options;
    options.dismissible = false;
    auto task = navigator->showDialog<bool>(content, options);
    QWidget* route = navigator->findChild<QWidget*>(QStringLiteral("dialogRoute"));
    QTest::keyClick(content, Qt::Key_Escape);
    QTest::mouseClick(route, Qt::LeftButton, {}, {5, 5});
    // Lets a dismissal that was only queued take effect before the task is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(task.isReady());
    EXPECT_EQ(navigator->depth(), 1);
    // The option holds back the user's gestures, not the code: a pop call still closes the dialog
    // with its result.
    EXPECT_TRUE(popTrue(content));
    EXPECT_EQ(await(std::move(task)), true);
}

TEST_F(NavigatorTest, PushCompletesWhenTheScreenIsPopped)
{
    auto* screen = new QLabel(QStringLiteral("Szczegóły"));
    auto task = navigator->push(screen);
    EXPECT_FALSE(base->isVisible());  // a full page covers the base
    EXPECT_EQ(navigator->topContent(), screen);

    // A dialog over the pushed screen must close first: the screen cannot be popped under it.
    auto* content = field();
    auto dialog = navigator->showDialog<int>(content);
    // Refused with false and without side effects: the dialog stays open and can still be closed
    // by the next line.
    EXPECT_FALSE(popNoResult(screen));
    EXPECT_TRUE(popNoResult(content));
    EXPECT_EQ(await(std::move(dialog)), std::nullopt);
    // Closing the dialog completes its own task only; the push below it goes on waiting.
    EXPECT_FALSE(task.isReady());

    EXPECT_TRUE(popNoResult(screen));
    await(std::move(task));
    EXPECT_TRUE(base->isVisible());
    EXPECT_EQ(navigator->topContent(), base);
}

TEST_F(NavigatorTest, AnswerAfterTheScreenWasDestroyedTouchesNothing)
{
    auto* screen = new AskingScreen;
    auto* dialog = field();
    // The coroutine runs at once up to its co_await, so the dialog is open before the screen is
    // deleted. The test holds the task, which keeps the frame alive without the screen.
    auto task = screen->ask(navigator.get(), dialog);
    delete screen;  // the screen goes while its question is open
    EXPECT_TRUE(popWith(dialog, 7));
    await(std::move(task));  // resumed, saw the guard and returned; ASan checks the rest
}

TEST_F(NavigatorTest, DestroyingTheNavigatorEndsEveryWaitWithoutResult)
{
    auto* screen = new AskingScreen;
    screen->setParent(base);  // lives in the window like a page
    auto asking = screen->ask(navigator.get(), field());
    auto pushed = navigator->push(new QLabel);
    auto dialog = navigator->showDialog<int>(field());
    // Three waits are open here: the question in ask(), the pushed page and the dialog on top.
    navigator.reset();
    // No events run between the reset and these checks, so the waits must end during the
    // destruction itself.
    EXPECT_TRUE(asking.isReady());
    EXPECT_TRUE(pushed.isReady());
    EXPECT_EQ(await(std::move(dialog)), std::nullopt);
}

TEST_F(NavigatorTest, KeyboardFocusStaysInTheTopmostRoute)
{
    navigator->activateWindow();
    // A widget has focus only in the active window, so without activation the checks below would
    // fail for no fault of the navigator.
    if (!QTest::qWaitForWindowActive(navigator.get())) {
        GTEST_SKIP() << "this platform does not activate windows";
    }
    auto* below = new QLineEdit(base);
    below->show();
    auto* content = field();
    auto task = navigator->showDialog<int>(content);
    EXPECT_TRUE(content->hasFocus());
    // Tries to move the focus to a field of the page under the dialog, as Tab could; the dialog's
    // field must still have it afterwards.
    below->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(content->hasFocus());
    navigator->pop();
    await(std::move(task));
}

TEST(Spawn, ReportsAnEscapingErrorToTheZoneHandler)
{
    QStringList reports;
    // The handler outlives this block and refers to a local list, so it has to be cleared before
    // the test returns.
    setZoneErrorHandler([&](const QString& error, const QString& stack) {
        reports << error + QStringLiteral(" | ") + stack;
    });
    // Takes the pointers as parameters because those are copied into the coroutine's frame, while
    // captures would stay in the lambda object.
    auto failing = [](Navigator* navigator, QWidget* content) -> QCoro::Task<void> {
        co_await navigator->showDialog<int>(content);
        // Thrown after the wait, so the error comes out when popWith resumes the coroutine, not
        // during the call to spawn; hence no report before that.
        throw std::runtime_error("zapis nie powiódł się");
    };
    Navigator navigator(new QWidget);
    // The report's second part is expected to name the owner given to spawn by class and object
    // name.
    navigator.setObjectName(QStringLiteral("okno"));
    auto* content = new QLineEdit;
    spawn(&navigator, failing(&navigator, content));
    EXPECT_TRUE(reports.isEmpty());
    popWith(content, 1);
    setZoneErrorHandler({});
    // Guards the indexing below, and also catches an error reported twice.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("zapis nie powiódł się | ")));
    EXPECT_TRUE(reports[0].contains(QStringLiteral("welmora::views::Navigator \"okno\"")));
}

TEST_F(NavigatorTest, EnterInADialogPressesTheFocusedButtonElseTheDefaultOne)
{
    // A dialog with a field, "Anuluj" and the default "Zapisz"; which button
    // Enter presses, from where the focus is.
    struct Case {
        const char* focus;
        bool defaultEnabled;
        const char* pressed;
    };
    const Case cases[] = {
        {"field", true, "Zapisz"},
        {"Anuluj", true, "Anuluj"},
        {"Zapisz", true, "Zapisz"},
        {"field", false, ""},  // a disabled default is not pressed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* edit = new QLineEdit;
        auto* cancel = new QPushButton(QStringLiteral("Anuluj"));
        auto* save = new QPushButton(QStringLiteral("Zapisz"));
        save->setDefault(true);
        save->setEnabled(c.defaultEnabled);
        // The element type is spelled out because a line edit and buttons have no common pointer
        // type to deduce.
        for (QWidget* w : std::initializer_list<QWidget*>{edit, cancel, save}) {
            column->addWidget(w);
        }
        QString pressed;
        for (QPushButton* b : {cancel, save}) {
            QObject::connect(b, &QPushButton::clicked, [&pressed, b] { pressed = b->text(); });
        }
        auto task = navigator->showDialog<bool>(content);
        // The cast gives the inner choice the type QWidget*, to which the line edit converts as
        // well; two unrelated pointer types would not compile.
        QWidget* target = QString::fromLatin1(c.focus) == QLatin1String("field") ? edit
                          : QString::fromLatin1(c.focus) == QLatin1String("Anuluj")
                              ? static_cast<QWidget*>(cancel)
                              : save;
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(pressed, QString::fromLatin1(c.pressed));
        navigator->pop();
        // Deletes this round's buttons while the string their click handlers refer to still
        // exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A full page leaves Enter to its own widgets.
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* save = new QPushButton(QStringLiteral("Zapisz"));
    // The same default button as in the dialogs, so the kind of route is what makes the
    // difference.
    save->setDefault(true);
    column->addWidget(save);
    bool clicked = false;
    QObject::connect(save, &QPushButton::clicked, [&clicked] { clicked = true; });
    auto pushed = navigator->push(page);
    auto* label = new QLineEdit(page);
    QTest::keyClick(label, Qt::Key_Return);
    EXPECT_FALSE(clicked);
    navigator->pop();
}

TEST_F(NavigatorTest, ADialogKeepsItsPlaceOnceSeenWhileItsContentGrowsOrShrinks)
{
    // A form with an error line and a section that appear later, and a
    // section too tall for the window.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->addWidget(new QLineEdit);
    auto* error = new QLabel(QStringLiteral("Podaj nazwę."));
    auto* section = new QWidget;
    section->setFixedHeight(160);
    auto* tall = new QWidget;
    tall->setFixedHeight(700);
    // Hidden widgets take no room in a layout, so the card opens at its smallest height and grows
    // when one is shown.
    for (QWidget* later : {static_cast<QWidget*>(error), section, tall}) {
        later->hide();
        column->addWidget(later);
    }
    column->addWidget(new QPushButton(QStringLiteral("Zapisz")));
    auto task = navigator->showDialog<bool>(content);
    auto* card = navigator->findChild<QWidget*>(QStringLiteral("routeCard"));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(navigator.get()));
    welmora::test::deliverPosted();
    // The reference place is taken only after layout and opening motion have finished; measured
    // earlier, it could be a point on the way.
    ASSERT_TRUE(waitUntil([&] { return welmora::test::motionDone(navigator.get()); }));
    const QRect first = card->geometry();
    // Opened centred.
    EXPECT_LE(std::abs(first.center().x() - navigator->width() / 2), 1);
    EXPECT_LE(std::abs(first.center().y() - navigator->height() / 2), 1);

    // The steps build on each other and must keep their order: the last one shrinks the card only
    // because the first two left both parts visible.
    const struct {
        const char* change;
        std::function<void()> apply;
        bool grows;
    } changes[] = {
        {"the error line appears", [&] { error->show(); }, true},
        {"a section appears", [&] { section->show(); }, true},
        {"both go again", [&] { error->hide(), section->hide(); }, false},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        const int before = card->height();
        c.apply();
        // The layout follows the change later, so the height is awaited rather than read at once.
        ASSERT_TRUE(waitUntil([&] { return card->height() != before; }));
        // With the top left corner fixed, a change in height moves only the bottom edge.
        EXPECT_EQ(card->geometry().topLeft(), first.topLeft());
        EXPECT_EQ(card->height() > before, c.grows);
    }

    // Taller than the window: it moves up only as far as it must and stays
    // inside it.
    tall->show();
    // The section alone is 700 high and the window 600, so the card cannot grow by the full
    // amount; 300 more is enough to tell that it has reacted.
    ASSERT_TRUE(waitUntil([&] { return card->height() > first.height() + 300; }));
    EXPECT_EQ(card->x(), first.x());
    EXPECT_GE(card->y(), 0);
    // The bottom is the last row inside the card, so 599 is the lowest allowed in a window of 600.
    EXPECT_LE(card->geometry().bottom(), navigator->height() - 1);
    EXPECT_LT(card->y(), first.y());
    tall->hide();
    // Back to the first height before the resize, since the size is compared with the first one
    // again below.
    ASSERT_TRUE(waitUntil([&] { return card->height() == first.height(); }));

    // A window of another size centres it anew.
    navigator->resize(1200, 800);
    // Half of 1200 by 800, give or take a pixel of rounding.
    ASSERT_TRUE(waitUntil([&] {
        return std::abs(card->geometry().center().x() - 600) <= 1 &&
               std::abs(card->geometry().center().y() - 400) <= 1;
    }));
    // The new window moves the card but does not stretch it.
    EXPECT_EQ(card->size(), first.size());
    popTrue(content);
    EXPECT_EQ(await(std::move(task)), true);
}
