#include "protocols/ui/ProtocolsPage.h"
#include "protocols/ui/SecuredProtocolScreen.h"
#include "services/AppServices.h"
#include "services/Pages.h"
#include "shell/HomeShell.h"
#include "shell/MainWindow.h"
#include "shell/NavigationSidebar.h"
#include "store/records/Companions.h"
#include "store/schema/AppDatabase.h"
#include "store/sql/RowWriter.h"
#include "support/AppWindowFixture.h"
#include "support/WorkshopSeed.h"
#include "views/navigation/Navigator.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/ElidedLabel.h"

#include <QEnterEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using namespace welmora;
using services::pages::count;

namespace {

const QStringList kLabels = {"Pulpit",  "Kalendarz",      "Protokoły", "Klienci",
                             "Pojazdy", "Synchronizacja", "Ustawienia"};

class HomeShellTest : public test::AppWindowFixture {
protected:
    shell::NavigationItem* item(int index) const { return shell()->sidebar()->item(index); }

    // The page of `index` is the one shown, and its entry the only selected one.
    void expectShown(int index) const
    {
        EXPECT_EQ(shell()->selectedIndex(), index);
        EXPECT_EQ(shell()->stack()->currentIndex(), index);
        EXPECT_TRUE(shell()->page(index)->isVisible());
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(item(i)->isSelected(), i == index) << "entry " << i;
            EXPECT_EQ(item(i)->iconView()->isFilled(), i == index) << "entry " << i;
            if (i != index) {
                EXPECT_FALSE(shell()->page(i)->isVisible()) << "page " << i;
            }
        }
    }

    protocols::ProtocolsPage* protocolsPage() const
    {
        return qobject_cast<protocols::ProtocolsPage*>(shell()->page(services::pages::protocols));
    }
};

}  // namespace

TEST_F(HomeShellTest, WindowOpensOnTheDashboardWithTheSevenEntriesInOrder)
{
    EXPECT_EQ(mainWindow()->windowTitle(), "Welmora — protokoły wydania i zwrotu");
    EXPECT_EQ(mainWindow()->size(), shell::MainWindow::kDefaultSize);
    EXPECT_EQ(shell()->sidebar()->width(), shell::NavigationSidebar::kWidth);
    ASSERT_EQ(shell()->sidebar()->count(), count);
    ASSERT_EQ(shell()->stack()->count(), count);
    QStringList labels;
    for (int i = 0; i < count; ++i) {
        labels.append(item(i)->text());
        EXPECT_EQ(item(i)->labelView()->text(), kLabels[i]);
        // Each page is headed by the title of its entry ("Pojazdy zastępcze" for "Pojazdy",
        // "Synchronizacja z telefonem" for "Synchronizacja").
        auto* title = shell()->page(i)->findChild<QLabel*>("pageTitle");
        ASSERT_TRUE(title) << "page " << i;
        EXPECT_TRUE(title->text().startsWith(kLabels[i])) << title->text().toStdString();
    }
    EXPECT_EQ(labels, kLabels);
    // Entries are laid out one under the other in the same order.
    for (int i = 1; i < count; ++i) {
        EXPECT_GT(item(i)->y(), item(i - 1)->y());
    }
    expectShown(services::pages::dashboard);
    EXPECT_EQ(item(0)->iconView()->color(), views::theme::colors::sidebarSelectedIcon);
    EXPECT_EQ(item(1)->iconView()->color(), views::theme::colors::sidebarMuted);
    auto* footer = find<views::ElidedLabel>("sidebarFooter");
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->text(), "Dane przechowywane lokalnie\nna tym komputerze");
    EXPECT_FALSE(footer->isElided());
}

TEST_F(HomeShellTest, ClickingAnEntryShowsItsPageAndKeepsEveryPageAlive)
{
    QList<QWidget*> pagesBefore;
    for (int i = 0; i < count; ++i) {
        pagesBefore.append(shell()->page(i));
    }
    QSignalSpy changes(shell(), &shell::HomeShell::pageChanged);
    for (int index : {3, 6, 1, 0, 5, 2, 4}) {
        click(item(index));
        expectShown(index);
    }
    EXPECT_EQ(changes.count(), 7);
    // Coming back finds the same page objects, not new ones.
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(shell()->page(i), pagesBefore[i]);
    }

    // The entry of the page already shown changes nothing.
    click(item(4));
    expectShown(4);
    EXPECT_EQ(changes.count(), 7);
}

TEST_F(HomeShellTest, NavigationRequestSwitchesThePageAndIsEmptyAfterwards)
{
    for (int index : {4, 1, 6, 0, 2}) {
        services().navigationRequest.set(index);
        // Handled inside set(): nothing needs to be waited for.
        EXPECT_EQ(services().navigationRequest.value(), std::nullopt);
        expectShown(index);
    }
}

TEST_F(HomeShellTest, RequestForThePageAlreadyShownLeavesItShownAndTheRequestEmpty)
{
    services().navigationRequest.set(services::pages::vehicles);
    QSignalSpy changes(shell(), &shell::HomeShell::pageChanged);
    services().navigationRequest.set(services::pages::vehicles);
    EXPECT_EQ(services().navigationRequest.value(), std::nullopt);
    expectShown(services::pages::vehicles);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(HomeShellTest, RequestForAPageThatDoesNotExistIsClearedAndIgnored)
{
    services().navigationRequest.set(services::pages::clients);
    for (int index : {-1, count, 42}) {
        services().navigationRequest.set(index);
        EXPECT_EQ(services().navigationRequest.value(), std::nullopt) << index;
        expectShown(services::pages::clients);
    }
}

TEST_F(HomeShellTest, FilterRequestIsTakenBeforeThePageSwitchThatFollows)
{
    ASSERT_TRUE(protocolsPage());
    EXPECT_EQ(protocolsPage()->filter(), store::ProtocolsFilter::all);

    services().protocolsFilterRequest.set(store::ProtocolsFilter::drafts);
    // The page lives in the stack while the dashboard is shown, so it has the
    // filter already, before anybody asks for it to be shown.
    EXPECT_EQ(services().protocolsFilterRequest.value(), std::nullopt);
    EXPECT_EQ(protocolsPage()->filter(), store::ProtocolsFilter::drafts);
    expectShown(services::pages::dashboard);

    services().navigationRequest.set(services::pages::protocols);
    EXPECT_EQ(services().navigationRequest.value(), std::nullopt);
    EXPECT_EQ(services().protocolsFilterRequest.value(), std::nullopt);
    EXPECT_EQ(protocolsPage()->filter(), store::ProtocolsFilter::drafts);
    expectShown(services::pages::protocols);

    // Asked for again while shown, as the screen after closing a protocol does.
    services().protocolsFilterRequest.set(store::ProtocolsFilter::all);
    services().navigationRequest.set(services::pages::protocols);
    EXPECT_EQ(protocolsPage()->filter(), store::ProtocolsFilter::all);
    EXPECT_EQ(services().protocolsFilterRequest.value(), std::nullopt);
    EXPECT_EQ(services().navigationRequest.value(), std::nullopt);
}

TEST_F(HomeShellTest, APushedScreenLiesAboveTheShellAndRequestsStillSwitchPages)
{
    // A screen pushed over the shell lies in the same window, above the shell.
    auto* screen = new QLabel(QStringLiteral("Szczegóły"));
    screen->setObjectName(QStringLiteral("pushedScreen"));
    auto pushed = navigator()->push(screen);
    EXPECT_EQ(views::Navigator::of(screen), navigator());
    EXPECT_EQ(find("pushedScreen"), screen);
    EXPECT_FALSE(shell()->isVisible());
    // A navigation request while it is open switches the page underneath.
    services().navigationRequest.set(services::pages::calendar);
    EXPECT_EQ(shell()->selectedIndex(), services::pages::calendar);
    ASSERT_TRUE(navigator()->pop());
    test::await(std::move(pushed));
    EXPECT_TRUE(shell()->isVisible());
    expectShown(services::pages::calendar);
}

// A return taken from a vehicle's details is closed over those details: the
// way back to the protocols leaves every screen, not only the secured one.
TEST_F(HomeShellTest, BackToProtocolsFromAReturnStartedOnTheVehicleDetailsShowsTheProtocolsPage)
{
    using store::DateTime;
    const DateTime t0 = DateTime::local(2026, 3, 1, 9, 0);
    test::await(
        store::insertRow(database(), store::VehiclesCompanion::insert("v1", t0, t0, "WX 2002B")));
    test::await(
        store::insertRow(database(), store::ClientsCompanion::insert("c1", t0, t0, "Anna Nowak")));
    const test::SeedProtocol protocols[] = {
        {"p1", "v1", "c1", store::ProtocolKind::issue, store::ProtocolStatus::finalized, t0,
         DateTime::local(2026, 3, 9, 9, 0)},
        {"p2", "v1", "c1", store::ProtocolKind::return_, store::ProtocolStatus::finalized,
         DateTime::local(2026, 3, 8, 9, 0), std::nullopt, "p1"},
    };
    test::seedProtocols(database(), protocols, 12000);
    services().navigationRequest.set(services::pages::vehicles);

    auto details = services().fleetEntrances().openVehicleDetails(shell(), QStringLiteral("v1"));
    ASSERT_EVENTUALLY(navigator()->depth() == 1);
    const store::Protocol closed = test::await(services().protocols.getById(QStringLiteral("p2")));
    auto secured = navigator()->push(new protocols::SecuredProtocolScreen(services(), closed));
    ASSERT_EQ(navigator()->depth(), 2);
    clickOn(QStringLiteral("securedBack"));
    EXPECT_EVENTUALLY(navigator()->depth() == 0);
    test::await(std::move(secured));
    test::await(std::move(details));
    EXPECT_TRUE(shell()->isVisible());
    expectShown(services::pages::protocols);
}

TEST_F(HomeShellTest, HoveringAnEntryTintsItAndLeavingClearsIt)
{
    shell::NavigationItem* entry = item(3);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), entry->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(entry, &enter);
    EXPECT_TRUE(entry->isHovered());
    EXPECT_EQ(entry->targetLook().fill, 0.5);
    EXPECT_EQ(entry->targetLook().bar, 0);
    EXPECT_EVENTUALLY(entry->currentLook().fill == 0.5);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(entry, &leave);
    EXPECT_FALSE(entry->isHovered());
    EXPECT_EVENTUALLY(entry->currentLook().fill == 0);

    // Selecting animates to the full fill with the accent bar.
    click(entry);
    EXPECT_EVENTUALLY(entry->currentLook().fill == 1 && entry->currentLook().bar == 1);
    EXPECT_EVENTUALLY(item(0)->currentLook().fill == 0 && item(0)->currentLook().bar == 0);
    EXPECT_EQ(entry->cursor().shape(), Qt::PointingHandCursor);
}

TEST(NavigationSidebar, LongLabelIsCutWithAnEllipsisOnOneLine)
{
    const QList<shell::NavigationEntry> entries = {
        {QStringLiteral("Pulpit"), views::icons::Glyph::dashboard},
        {QStringLiteral("Synchronizacja z telefonem komórkowym w warsztacie"),
         views::icons::Glyph::phoneSync},
    };
    QList<int> selected;
    shell::NavigationSidebar sidebar(entries, 0, [&](int index) { selected.append(index); });
    sidebar.resize(shell::NavigationSidebar::kWidth, 600);
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));

    views::ElidedLabel* longLabel = sidebar.item(1)->labelView();
    EXPECT_TRUE(longLabel->isElided());
    EXPECT_EQ(sidebar.item(1)->height(), sidebar.item(0)->height());
    EXPECT_LE(longLabel->geometry().right(), sidebar.item(1)->width());
    EXPECT_FALSE(sidebar.item(0)->labelView()->isElided());

    // A tap only reports the index; the owner decides what is selected.
    QTest::mouseClick(sidebar.item(1), Qt::LeftButton);
    EXPECT_EQ(selected, QList<int>{1});
    EXPECT_EQ(sidebar.selectedIndex(), 0);
}

namespace {

// A page factory that records which pages it built.
struct RecordingPages {
    QList<int> built;

    services::PageFactory factory()
    {
        return [this](int index, services::AppServices&, QWidget* parent) {
            built.append(index);
            auto* page = new QLabel(QStringLiteral("Strona %1").arg(index), parent);
            page->setObjectName(QStringLiteral("recordedPage%1").arg(index));
            return page;
        };
    }
};

class LazyPagesTest : public test::AppWindowFixture {};

}  // namespace

TEST_F(LazyPagesTest, NoPageIsBuiltBeforeTheFirstFrameUnlessOneIsAskedFor)
{
    RecordingPages pages;
    shell::HomeShell home(services(), pages.factory());
    EXPECT_TRUE(pages.built.isEmpty());
    ASSERT_EQ(home.stack()->count(), count);
    for (int i = 0; i < count; ++i) {
        EXPECT_FALSE(home.builtPage(i)) << "page " << i;
    }
    // The page in sight, asked for, is built in the place of its stand-in.
    QWidget* first = home.currentPage();
    EXPECT_EQ(pages.built, QList<int>{services::pages::dashboard});
    EXPECT_EQ(first, home.builtPage(services::pages::dashboard));
    EXPECT_EQ(home.stack()->currentWidget(), first);

    // Asking builds the page in its place and leaves the page shown alone;
    // asking again finds the same page.
    QWidget* vehicles = home.page(services::pages::vehicles);
    ASSERT_TRUE(vehicles);
    EXPECT_EQ(vehicles->objectName(), "recordedPage4");
    EXPECT_EQ(home.stack()->widget(services::pages::vehicles), vehicles);
    EXPECT_EQ(home.stack()->count(), count);
    EXPECT_EQ(home.currentPage(), first);
    EXPECT_EQ(home.stack()->currentIndex(), services::pages::dashboard);
    EXPECT_EQ(home.page(services::pages::vehicles), vehicles);
    EXPECT_EQ(pages.built, (QList<int>{0, 4}));

    // Outside the pages: nothing, and nothing built.
    for (int index : {-1, count, 42}) {
        EXPECT_EQ(home.page(index), nullptr) << index;
        EXPECT_EQ(home.builtPage(index), nullptr) << index;
    }
    EXPECT_EQ(pages.built, (QList<int>{0, 4}));

    // Showing a page not built yet builds it first.
    home.revealPage(services::pages::sync);
    EXPECT_EQ(pages.built, (QList<int>{0, 4, 5}));
    EXPECT_EQ(home.currentPage(), home.builtPage(services::pages::sync));
    EXPECT_EQ(home.stack()->currentIndex(), services::pages::sync);
}

TEST_F(LazyPagesTest, AfterTheFirstFrameEveryPageIsBuiltOnceInItsPlace)
{
    RecordingPages pages;
    shell::HomeShell home(services(), pages.factory());
    home.page(services::pages::clients);
    home.resize(1000, 600);
    home.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&home));
    ASSERT_EVENTUALLY(pages.built.size() == count);
    // The page in sight first, then the others in their order.
    EXPECT_EQ(pages.built, (QList<int>{3, 0, 1, 2, 4, 5, 6}));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(home.stack()->widget(i)->objectName(), QStringLiteral("recordedPage%1").arg(i));
        EXPECT_EQ(home.builtPage(i), home.stack()->widget(i));
    }
    // The page in sight stayed the first one while the others were built.
    EXPECT_EQ(home.stack()->currentIndex(), services::pages::dashboard);
    EXPECT_TRUE(home.builtPage(services::pages::dashboard)->isVisible());
    EXPECT_FALSE(home.builtPage(services::pages::settings)->isVisible());
}

TEST_F(LazyPagesTest, ClosingTheWindowBuildsNoPage)
{
    RecordingPages pages;
    shell::MainWindow window(services(), pages.factory());
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(pages.built.isEmpty());
}
