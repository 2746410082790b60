#include "protocols/ui/ProtocolsPage.h"
#include "services/AppServices.h"
#include "services/Pages.h"
#include "shell/HomeShell.h"
#include "shell/MainWindow.h"
#include "shell/NavigationSidebar.h"
#include "shell/dashboard/DashboardPage.h"
#include "support/KeyboardWindowFixture.h"
#include "support/Motion.h"
#include "views/navigation/Navigator.h"
#include "views/theme/FocusRing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

using namespace welmora;
namespace pages = services::pages;

namespace {

// The whole window, driven from the keyboard.
class KeyboardTest : public test::KeyboardWindowFixture {
protected:
    // Whether the focus is on `widget` or inside it.
    static bool focusIn(const QWidget* widget)
    {
        const QWidget* f = focused();
        return f && (f == widget || widget->isAncestorOf(f));
    }

    // Presses Tab (or Shift+Tab) until the focus is in the widget named
    // `name`; `onEach` sees each widget reached on the way, as it is reached.
    bool tabTo(const QString& name, bool forward = true,
               const std::function<void(QWidget*)>& onEach = {})
    {
        for (int i = 0; i < 120; ++i) {
            type(forward ? Qt::Key_Tab : Qt::Key_Backtab);
            if (onEach && focused()) {
                onEach(focused());
            }
            for (QWidget* w = focused(); w; w = w->parentWidget()) {
                if (w->objectName() == name) {
                    return true;
                }
            }
        }
        return false;
    }

    shell::NavigationItem* entry(int index) const { return shell()->sidebar()->item(index); }

    void saveShot(const QString& name) const
    {
        const QString folder = qEnvironmentVariable("WELMORA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            test::waitUntil([this] { return test::motionDone(mainWindow()); }, 2000);
            mainWindow()->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
    }
};

}  // namespace

TEST_F(KeyboardTest, CtrlAndADigitShowThatPageAndTheFocusGoesToThePageNotToAButton)
{
    // Every page, in an order that passes each one; a space typed right
    // after the switch opens nothing ("Wydaj pojazd", "Nowy pojazd").
    for (int index : {2, 4, 6, 3, 1, 5, 0, 4, 2}) {
        type(Qt::Key_1 + index, Qt::ControlModifier);
        ASSERT_EQ(shell()->selectedIndex(), index);
        EXPECT_TRUE(entry(index)->isSelected());
        EXPECT_TRUE(shell()->page(index)->isVisible());
        ASSERT_TRUE(focusIn(shell()->page(index))) << "page " << index;
        EXPECT_FALSE(qobject_cast<QAbstractButton*>(focused())) << "page " << index;
        type(Qt::Key_Space);
        EXPECT_EQ(navigator()->depth(), 0) << "page " << index;
        EXPECT_EQ(shell()->selectedIndex(), index);
    }
    // Ctrl with a digit past the entries does nothing.
    type(Qt::Key_8, Qt::ControlModifier);
    EXPECT_EQ(shell()->selectedIndex(), 2);
}

TEST_F(KeyboardTest, TheSidebarIsInTheTabOrderAndEnterOrSpacePicksAnEntry)
{
    // Back from the dashboard's first control: the last entry, then upwards.
    ASSERT_TRUE(tabTo("headerReturn"));
    type(Qt::Key_Backtab);
    ASSERT_EQ(focused(), entry(6));
    EXPECT_TRUE(views::showsFocusRing(entry(6)));
    type(Qt::Key_Backtab);
    type(Qt::Key_Backtab);
    ASSERT_EQ(focused(), entry(4));
    type(Qt::Key_Return);
    ASSERT_EQ(shell()->selectedIndex(), pages::vehicles);
    EXPECT_TRUE(focusIn(shell()->page(pages::vehicles)));

    // Forward from the first entry.
    ASSERT_TRUE(tabTo("navigationItem0", false));
    type(Qt::Key_Tab);
    type(Qt::Key_Tab);
    type(Qt::Key_Tab);
    ASSERT_EQ(focused(), entry(3));
    type(Qt::Key_Space);
    EXPECT_EQ(shell()->selectedIndex(), pages::clients);
    EXPECT_TRUE(focusIn(shell()->page(pages::clients)));
}

TEST_F(KeyboardTest, TheShortcutsRestWhileADialogIsOpen)
{
    auto* content = new QWidget;
    content->setObjectName("plainDialog");
    auto task = navigator()->showDialog<bool>(content);
    ASSERT_EVENTUALLY(navigator()->depth() == 1);
    type(Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(shell()->selectedIndex(), pages::dashboard);
    type(Qt::Key_Escape);
    EXPECT_EVENTUALLY(navigator()->depth() == 0);
    type(Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(shell()->selectedIndex(), pages::protocols);
}

TEST_F(KeyboardTest, DashboardTilesTakeTabInReadingOrderAndAnswerEnterAndSpace)
{
    auto* dashboard = qobject_cast<shell::DashboardPage*>(shell()->page(pages::dashboard));
    ASSERT_TRUE(dashboard);
    // The panels have their first data, so their tiles are there.
    ASSERT_EVENTUALLY(find("quickReservation") && find("kpiDrafts") && find("onboardingStart"));
    type(Qt::Key_1, Qt::ControlModifier);
    QScrollBar* scroll = dashboard->scrollArea()->verticalScrollBar();

    // The first Tab lands in sight, on the header, without scrolling.
    type(Qt::Key_Tab);
    ASSERT_TRUE(focused());
    EXPECT_EQ(focused()->objectName(), "headerReturn");
    EXPECT_TRUE(views::showsFocusRing(focused()));
    EXPECT_EQ(scroll->value(), 0);

    // On down the page: each control reached shows its ring and is in sight,
    // and they come in the order they are read, not in the order the panels'
    // content arrived.
    QStringList names;
    QWidget* viewport = dashboard->scrollArea()->viewport();
    const auto check = [&](QWidget* w) {
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(views::showsFocusRing(w)) << w->objectName().toStdString();
        if (viewport->isAncestorOf(w)) {
            const QRect inViewport(w->mapTo(viewport, QPoint(0, 0)), w->size());
            EXPECT_TRUE(viewport->rect().contains(inViewport)) << w->objectName().toStdString();
        }
        for (QWidget* named = w; named; named = named->parentWidget()) {
            if (!named->objectName().isEmpty()) {
                names.append(named->objectName());
                break;
            }
        }
    };
    ASSERT_TRUE(tabTo("quickReservation", true, check));
    const qsizetype start = names.indexOf("onboardingStart");
    const qsizetype drafts = names.indexOf("kpiDrafts");
    const qsizetype quickIssue = names.indexOf("quickIssue");
    ASSERT_GE(start, 0) << names.join(' ').toStdString();
    EXPECT_LT(start, drafts) << names.join(' ').toStdString();
    EXPECT_LT(drafts, quickIssue) << names.join(' ').toStdString();
    EXPECT_EQ(names.last(), "quickReservation");
    EXPECT_GT(scroll->value(), 0);
    saveShot("dashboard-keyboard-tile");

    // Enter on "Nowa rezerwacja" goes to the calendar, as a click does.
    type(Qt::Key_Return);
    EXPECT_EQ(shell()->selectedIndex(), pages::calendar);

    // Space on the drafts figure: the protocols page, filtered to drafts.
    type(Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(tabTo("kpiDrafts"));
    type(Qt::Key_Space);
    EXPECT_EQ(shell()->selectedIndex(), pages::protocols);
    auto* list = qobject_cast<protocols::ProtocolsPage*>(shell()->page(pages::protocols));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->filter(), store::ProtocolsFilter::drafts);
}

TEST_F(KeyboardTest, AButtonShowsItsRingAfterTheKeyboardAndNotAfterTheMouse)
{
    auto* how = find<QAbstractButton>("onboardingHowItWorks");
    ASSERT_EVENTUALLY((how = find<QAbstractButton>("onboardingHowItWorks")) && how->isVisible());

    // The mouse: a click opens the dialog, a click closes it; the focus goes
    // back to the button without a ring.
    click(how);
    ASSERT_EVENTUALLY(find("howItWorksClose"));
    click(find("howItWorksClose"));
    ASSERT_EVENTUALLY(navigator()->depth() == 0);
    EXPECT_EQ(focused(), how);
    EXPECT_FALSE(views::showsFocusRing(how));
    saveShot("dashboard-after-click");

    // The keyboard: Space opens it, Escape closes it; now the ring shows.
    type(Qt::Key_Space);
    ASSERT_EVENTUALLY(navigator()->depth() == 1);
    type(Qt::Key_Escape);
    ASSERT_EVENTUALLY(navigator()->depth() == 0);
    EXPECT_EQ(focused(), how);
    EXPECT_TRUE(views::showsFocusRing(how));
    saveShot("dashboard-after-keyboard");
}
