#include "protocols/ui/ProtocolWizard.h"
#include "services/AppServices.h"
#include "shell/HomeShell.h"
#include "shell/MainWindow.h"
#include "support/TabWalk.h"
#include "support/WorkshopWindowFixture.h"
#include "views/navigation/Navigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>

using namespace welmora;
namespace pages = services::pages;

namespace {

// Every page and screen walked with Tab at the smallest window: each stop is
// in sight, not covered by something else, and looks different with the
// focus than without it.
class FocusVisibilityTest : public test::WorkshopWindowFixture {
protected:
    // The window's picture around `w`, once it stands still (the rings fade
    // in and out over 140 ms).
    QImage lookOf(QWidget* w) const
    {
        QWidget* window = w->window();
        const QRect around =
            QRect(w->mapTo(window, QPoint()), w->size()).adjusted(-6, -6, 6, 6) & window->rect();
        QImage last = window->grab(around).toImage();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 2000) {
            QTest::qWait(50);
            QImage now = window->grab(around).toImage();
            if (now == last) {
                break;
            }
            last = std::move(now);
        }
        return last;
    }

    // Why the stop cannot be seen, or an empty text when it can.
    static QString hiddenBecause(QWidget* w)
    {
        if (!w->isVisible()) {
            return QStringLiteral("hidden");
        }
        const QRegion shown = w->visibleRegion();
        if (shown.isEmpty()) {
            return QStringLiteral("outside its clipping parents");
        }
        QWidget* window = w->window();
        const QPoint middle = w->mapTo(window, shown.boundingRect().center());
        QWidget* top = window->childAt(middle);
        if (top && top != w && !w->isAncestorOf(top) && !top->isAncestorOf(w)) {
            return QStringLiteral("covered by ") + test::focusName(top);
        }
        return {};
    }

    // Tabs through what `scope` holds, from where the focus is, and notes
    // every stop that is hidden or shows no focus.
    void walk(QWidget* scope, const std::string& where)
    {
        settle();
        QStringList problems;
        QList<QWidget*> seen;
        for (int i = 0; i < 150; ++i) {
            type(Qt::Key_Tab);
            QWidget* stop = focused();
            if (!stop || !scope->isAncestorOf(stop) || seen.contains(stop)) {
                break;
            }
            seen << stop;
            const QString name = test::focusName(stop);
            if (const QString why = hiddenBecause(stop); !why.isEmpty()) {
                problems << name + QStringLiteral(": ") + why;
                continue;
            }
            const QImage withFocus = lookOf(stop);
            // The focus parked on the window: a screen that gives a lost
            // focus back to its first control would undo a clear (and a
            // form hands its own on to its first field).
            stop->window()->setFocus(Qt::OtherFocusReason);
            const QImage without = lookOf(stop);
            if (withFocus == without) {
                problems << name + QStringLiteral(": looks the same with the focus");
            }
            stop->setFocus(Qt::TabFocusReason);
        }
        std::cout << "[ focus ] " << where << ": " << seen.size() << " stops, " << problems.size()
                  << " hidden or without a visible focus\n";
        EXPECT_GT(seen.size(), 0) << where;
        for (const QString& problem : problems) {
            ADD_FAILURE() << where << ": " << problem.toStdString();
        }
    }
};

}  // namespace

TEST_F(FocusVisibilityTest, EveryStopOfEveryPageAndScreenIsInSightAndShowsItsFocus)
{
    resizeTo(test::kWalkedSizes[0]);
    const std::string at = "-" + test::sizeName(test::kWalkedSizes[0]);
    for (const test::WalkedPage& page : test::kWalkedPages) {
        showPage(page.index);
        walk(mainWindow(), std::string("page-") + page.name + at);
    }
    for (const char* tab : {"tabCompany", "tabSecurity", "tabBackup"}) {
        showPage(pages::settings);
        press(QString::fromLatin1(tab));
        walk(mainWindow(), std::string("settings-") + tab + at);
    }
    showPage(pages::dashboard);
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    for (const test::WalkedScreen& screen : walkedScreens(outside.filePath("kopia"))) {
        const std::string where = screen.name + at;
        QCoro::Task<void> task = screen.open();
        ASSERT_EVENTUALLY(navigator()->depth() > 0 && find(screen.shownBy) &&
                          find(screen.shownBy)->isVisible())
            << where;
        walk(top(), where);
        if (std::string(screen.name) == "vehicle-details") {
            press("editDatesButton");
            ASSERT_EVENTUALLY(find("complianceDatesDialog") &&
                              find("complianceDatesDialog")->isVisible());
            walk(top(), "due-dates" + at);
        }
        closeAll();
        ASSERT_EVENTUALLY(task.isReady()) << where;
    }

    walkWizardSteps([this](const std::string& where) { walk(top(), where); }, at, false);
}

// After the mouse nothing shows a ring: the control that has the focus looks
// as it would without it.
TEST_F(FocusVisibilityTest, AfterTheMouseTheFocusedControlShowsNoRing)
{
    QStringList rings;
    const auto expectNoRing = [&](const std::string& after) {
        QWidget* f = focused();
        if (!f || qobject_cast<QLineEdit*>(f) || qobject_cast<QPlainTextEdit*>(f)) {
            return;  // a text field shows where typing goes
        }
        const QImage withFocus = lookOf(f);
        f->window()->setFocus(Qt::OtherFocusReason);
        if (lookOf(f) != withFocus) {
            rings << QString::fromStdString(after) + QStringLiteral(": ") + test::focusName(f);
        }
        f->setFocus(Qt::MouseFocusReason);
    };

    // The amendment, opened and saved by clicks, typed in between.
    QCoro::Task<void> details =
        services().protocolEntrances().openProtocolDetails(shell()->page(0), "p1");
    ASSERT_EVENTUALLY(find("amendButton") && find("amendButton")->isVisible());
    click(find("amendButton"));
    ASSERT_EVENTUALLY(find("amendmentDialog") && find("amendmentDialog")->isVisible());
    const std::pair<const char*, const char*> typed[] = {
        {"amendmentPerson", "Jan Kowalski"},
        {"amendmentReason", "Zly przebieg"},
        {"amendmentDescription", "Przebieg to 123 465 km."}};
    for (const auto& [name, text] : typed) {
        QWidget* field = find(QString::fromLatin1(name));
        ASSERT_TRUE(field) << name;
        click(field);
        QTest::keyClicks(focused(), QString::fromUtf8(text));
    }
    click(find("amendmentSave"));
    ASSERT_EVENTUALLY(!find("amendmentDialog") || !find("amendmentDialog")->isVisible());
    settle();
    expectNoRing("the amendment saved");
    closeAll();
    ASSERT_EVENTUALLY(details.isReady());

    // The wizard: a preset chip clicked, the signature drawn.
    QCoro::Task<void> task = services().protocolEntrances().openIssueWizard(shell()->page(0));
    protocols::ProtocolWizard* wizard = nullptr;
    ASSERT_EVENTUALLY((wizard = find<protocols::ProtocolWizard>("protocolWizard")) &&
                      wizard->isVisible());
    wizard->state().chooseClient(*test::await(services().clients.getById("c1")));
    wizard->state().chooseVehicle(*test::await(services().vehicles.getById("v1")));
    ASSERT_EVENTUALLY(wizard->state().client() && wizard->state().vehicle());
    click(find("wizardNext"));
    ASSERT_EVENTUALLY(wizard->state().step() == 1 && find("damagePresetsToggle"));
    settle();
    click(find("damagePresetsToggle"));
    ASSERT_EVENTUALLY(find("damagePresetChip") && find("damagePresetChip")->isVisible());
    click(find("damagePresetChip"));
    settle();
    expectNoRing("a preset chip clicked");
    for (int step = 2; step <= 3; ++step) {
        click(find("wizardNext"));
        ASSERT_EVENTUALLY(wizard->state().step() == step);
    }
    QWidget* pad = nullptr;
    ASSERT_EVENTUALLY((pad = find("signaturePad")) && pad->isVisible());
    settle();
    QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(pad, QPoint(80, 40));
    QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(120, 30));
    settle();
    expectNoRing("the signature drawn");
    EXPECT_EQ(rings, QStringList{}) << rings.join(QStringLiteral("; ")).toStdString();
    closeAll();
    ASSERT_EVENTUALLY(task.isReady());
}
