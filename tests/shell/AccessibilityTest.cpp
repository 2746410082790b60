/*
 * Drives the real main window of the fixture and reads it back through Qt's accessibility
 * interfaces, as assistive software does. The first test is broad: it goes over pages, settings
 * tabs, pushed screens, dialogs and the wizard at each window size and looks for controls without
 * a name. The other tests are narrow and check exact names, roles, selected states and label
 * relations of single widgets. Widgets are found by object name, and most changes of the window
 * are awaited with the EVENTUALLY macros before the tree is read.
 */
#include "protocols/ui/ProtocolWizard.h"
#include "services/AppServices.h"
#include "shell/HomeShell.h"
#include "shell/MainWindow.h"
#include "support/AccessibleTree.h"
#include "support/WorkshopWindowFixture.h"
#include "views/navigation/Navigator.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>

using namespace welmora;
namespace pages = services::pages;

namespace {

// The whole window as a screen reader reads it: every page, dialog and
// pushed screen at the smallest and a large window.
class AccessibilityTest : public test::WorkshopWindowFixture {
protected:
    // What a reader finds below `root`: no control without a name. The
    // figures go to the output, one line per screen.
    void expectAllNamed(QWidget* root, const std::string& where)
    {
        settle();
        const test::ControlCount count = test::countControls(root);
        std::cout << "[ accessible ] " << where << ": " << count.controls << " controls, "
                  << count.unnamed.size() << " without a name\n";
        // A screen that was not built has no unnamed controls either, so without this check an
        // empty tree would pass.
        EXPECT_GT(count.controls, 0) << where;
        // ADD_FAILURE does not end the test, so one run reports each unnamed control of the screen
        // with its path.
        for (const QString& path : count.unnamed) {
            ADD_FAILURE() << where << ": no name: " << path.toStdString();
        }
    }

    // The dialogs and screens beyond the common walk: the issue wizard's
    // steps, the due dates, the amendment.
    void walkWizard(const std::string& at)
    {
        // The callback asks for top() anew at each step, since the widget on top may be another
        // one by then.
        walkWizardSteps([this](const std::string& where) { expectAllNamed(top(), where); }, at,
                        true);
    }
};

}  // namespace

TEST_F(AccessibilityTest, EveryShownControlOfEveryPageAndScreenHasAName)
{
    // Holds the backup targets of the walk; the directory is removed with its content when the
    // test ends.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    for (const test::WindowSize& size : test::kWalkedSizes) {
        resizeTo(size);
        const std::string at = "-" + test::sizeName(size);
        for (const test::WalkedPage& page : test::kWalkedPages) {
            showPage(page.index);
            expectAllNamed(mainWindow(), std::string("page-") + page.name + at);
        }
        for (const char* tab : {"tabGeneral", "tabCompany", "tabSecurity", "tabBackup"}) {
            showPage(pages::settings);
            press(QString::fromLatin1(tab));
            expectAllNamed(mainWindow(), std::string("settings-") + tab + at);
        }
        showPage(pages::dashboard);
        // The size is part of the file name, so that the pass for one window size does not meet
        // the backup path of another.
        const QString backup = QDir(outside.path()).filePath(QString::fromStdString("kopia" + at));
        for (const test::WalkedScreen& screen : walkedScreens(backup)) {
            const std::string where = screen.name + at;
            // The task is kept, not awaited: it finishes only after its screen is closed, and
            // awaiting it here would block the checks below.
            QCoro::Task<void> task = screen.open();
            // A depth above 0 says that something lies over the page, and the widget named by
            // shownBy says that it is the expected screen. Both are needed before the tree is
            // read.
            ASSERT_EVENTUALLY(navigator()->depth() > 0 && find(screen.shownBy) &&
                              find(screen.shownBy)->isVisible())
                << where;
            expectAllNamed(top(), where);
            // The amendment dialog is reached only from this screen, so it is opened here while
            // the screen is still up.
            if (std::string(screen.name) == "closed-protocol") {
                press("amendButton");
                ASSERT_EVENTUALLY(find("amendmentDialog") && find("amendmentDialog")->isVisible());
                expectAllNamed(top(), "amendment" + at);
            }
            // Two levels are opened on top of the screen: the dates dialog, then the date picker
            // from within it. Each is read while it is the top one.
            if (std::string(screen.name) == "vehicle-details") {
                press("editDatesButton");
                ASSERT_EVENTUALLY(find("complianceDatesDialog") &&
                                  find("complianceDatesDialog")->isVisible());
                expectAllNamed(top(), "due-dates" + at);
                press("pickDate");
                ASSERT_EVENTUALLY(find("datePicker") && find("datePicker")->isVisible());
                expectAllNamed(top(), "due-date-picker" + at);
            }
            // Closing has to come before the wait for the task. A screen left open would also lie
            // over the page when the next one is opened.
            closeAll();
            ASSERT_EVENTUALLY(task.isReady()) << where;
        }
        walkWizard(at);
        // Leaves the wizard, so that the next window size starts from the dashboard.
        showPage(pages::dashboard);
    }
}

TEST_F(AccessibilityTest, TheDashboardReadsItsPanelTitlesAndEachBarAndSegmentOfItsCharts)
{
    showPage(pages::dashboard);
    ASSERT_EVENTUALLY(find("activityBarChart") && find("fleetDonut"));
    settle();
    // Gathers what the accessible tree offers as plain text; the titles found below as widgets are
    // then looked up in it.
    QStringList texts;
    test::walkAccessibleTree(shell()->page(pages::dashboard),
                             [&](const test::AccessibleElement& e) {
                                 if (e.element->role() == QAccessible::StaticText) {
                                     texts << e.element->text(QAccessible::Name);
                                 }
                             });
    // The titles are searched as widgets, independently of the accessible tree. A title that
    // exists on screen but is left out of the tree is thus noticed.
    const QList<QWidget*> titles =
        shell()
            ->page(pages::dashboard)
            ->findChildren<QWidget*>(QStringLiteral("sectionHeaderTitle"));
    ASSERT_GE(titles.size(), 4);
    for (QWidget* title : titles) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(title);
        ASSERT_TRUE(read);
        // Checked apart from the lookup, because an empty name could match another empty text in
        // the list.
        EXPECT_FALSE(read->text(QAccessible::Name).isEmpty());
        EXPECT_TRUE(texts.contains(read->text(QAccessible::Name)))
            << read->text(QAccessible::Name).toStdString();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Ruch w warsztacie")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Stan floty")));

    // The bars of the 14 days up to the clock's 14 March, the oldest first:
    // the issue of 3 March and the draft of today, nothing on the others.
    QAccessibleInterface* bars = QAccessible::queryAccessibleInterface(find("activityBarChart"));
    ASSERT_TRUE(bars);
    EXPECT_EQ(bars->role(), QAccessible::Chart);
    EXPECT_FALSE(bars->text(QAccessible::Name).isEmpty());
    // Has to be an ASSERT: the lines below dereference child(i) up to index 13 without a null
    // check.
    ASSERT_EQ(bars->childCount(), 14);
    const auto bar = [&](int i) {
        return bars->child(i)->text(QAccessible::Name);
    };
    // The index is the day of March less one, so bar 2 is 3 March and bar 13 is 14 March. The noun
    // follows the Polish plural: "0 protokołów" but "1 protokół".
    EXPECT_EQ(bar(0), QStringLiteral("01.03: 0 protokołów"));
    EXPECT_EQ(bar(2), QStringLiteral("03.03: 1 protokół"));
    EXPECT_EQ(bar(13), QStringLiteral("14.03: 1 protokół"));
    // A reader moves both ways through the tree, so parent and index must lead back to the same
    // place; the rectangle tells it where the bar is.
    EXPECT_EQ(bars->child(13)->parent(), bars);
    EXPECT_EQ(bars->indexOfChild(bars->child(13)), 13);
    EXPECT_FALSE(bars->child(13)->rect().isEmpty());

    // One segment per status with cars, all three cars in them.
    QAccessibleInterface* ring = QAccessible::queryAccessibleInterface(find("fleetDonut"));
    ASSERT_TRUE(ring);
    ASSERT_GE(ring->childCount(), 1);
    int cars = 0;
    // Some label, a colon, then the count with its noun: "1 pojazd", "2 pojazdy" or "5 pojazdów".
    // Group 1 is the count, which is summed below.
    const QRegularExpression said(QStringLiteral("^\\S.*: (\\d+) pojazd(y|ów)?$"));
    for (int i = 0; i < ring->childCount(); ++i) {
        const QRegularExpressionMatch match = said.match(ring->child(i)->text(QAccessible::Name));
        ASSERT_TRUE(match.hasMatch()) << ring->child(i)->text(QAccessible::Name).toStdString();
        cars += match.captured(1).toInt();
    }
    EXPECT_EQ(cars, 3);
}

TEST_F(AccessibilityTest, TheCurrentSidebarEntryAndSettingsTabAreSelected)
{
    // Returns the names of all selected tabs in the scope. Comparing with a list of one name
    // therefore also shows that no second entry stayed selected.
    const auto selectedNames = [](QWidget* scope) {
        QStringList names;
        test::walkAccessibleTree(scope, [&](const test::AccessibleElement& e) {
            if (e.element->role() == QAccessible::PageTab) {
                EXPECT_TRUE(e.element->state().selectable) << e.path.toStdString();
                if (e.element->state().selected) {
                    names << e.element->text(QAccessible::Name);
                }
            }
        });
        return names;
    };
    QWidget* sidebar = find("navigationSidebar");
    ASSERT_TRUE(sidebar);
    // Read before any page is chosen, so this is the entry selected at the start.
    EXPECT_EQ(selectedNames(sidebar), QStringList{QStringLiteral("Pulpit")});
    showPage(pages::settings);
    EXPECT_EQ(selectedNames(sidebar), QStringList{QStringLiteral("Ustawienia")});
    QWidget* tabs = find("settingsTabBar");
    ASSERT_TRUE(tabs);
    EXPECT_EQ(selectedNames(tabs), QStringList{QStringLiteral("Ogólne")});
    press("tabBackup");
    // The lambda walks the tree again at each try, so it sees the selection once it has moved.
    ASSERT_EVENTUALLY(selectedNames(tabs) == QStringList{QStringLiteral("Kopia zapasowa")});

    // A reader's press on a tab picks it, as a click does.
    QAccessibleInterface* company = QAccessible::queryAccessibleInterface(find("tabCompany"));
    ASSERT_TRUE(company && company->actionInterface());
    // Goes through the action interface and sends no mouse event, so a tab that reacts to the
    // mouse alone would not change here.
    company->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EVENTUALLY(selectedNames(tabs) == QStringList{QStringLiteral("Firma")});
}

TEST_F(AccessibilityTest, TheReservationEditorsVehicleBoxIsLabelledByItsCaptionAndSaysTheChoice)
{
    showPage(pages::calendar);
    // The skeleton must exist and be hidden: a missing one would only mean that the page is not
    // built yet.
    ASSERT_EVENTUALLY(find("calendarSkeleton") && !find("calendarSkeleton")->isVisible());
    press("newReservationButton");
    ASSERT_EVENTUALLY(find("vehiclePicker") && find("vehiclePicker")->isVisible());
    auto* picker = find<QComboBox>("vehiclePicker");
    // The loop below selects entries 0 and 1, so two vehicles are the least it needs.
    ASSERT_TRUE(picker && picker->count() >= 2);
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(picker);
    const auto labels = box->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    // The caption, written in capitals.
    EXPECT_EQ(labels.front().first->text(QAccessible::Name).toLower(), QStringLiteral("pojazd"));
    // The choice of now, never one of before.
    for (int i : {0, 1, 0}) {
        // Going back to 0 after 1 shows that the text follows the box in both directions and is
        // not kept from an earlier choice.
        picker->setCurrentIndex(i);
        EXPECT_EQ(box->text(QAccessible::Value), picker->itemText(i));
#ifdef Q_OS_UNIX
        // On Unix the name carries the chosen vehicle as well; elsewhere the name stays the
        // caption and only the value changes.
        EXPECT_EQ(box->text(QAccessible::Name), picker->itemText(i));
#else
        EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Pojazd"));
#endif
    }
}
