#include "protocols/ui/ProtocolWizard.h"
#include "services/AppServices.h"
#include "services/Pages.h"
#include "shell/HomeShell.h"
#include "shell/MainWindow.h"
#include "support/TextFit.h"
#include "support/WorkshopWindowFixture.h"
#include "views/navigation/Navigator.h"
#include "views/theme/UiFont.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

using namespace welmora;
namespace pages = services::pages;

namespace {

using test::kWalkedSizes;
using test::sizeName;
using test::WindowSize;

// The workshop's window, walked from the keyboard and the screens' entrances
// at the smallest and a large window. Each walk runs in the bundled font the
// other tests draw with, and once more in a wider proportional one, as a
// machine's own default font may be.
class ScreenWalkTest : public test::WorkshopWindowFixture,
                       public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        const QString family = QString::fromLatin1(GetParam());
        ASSERT_TRUE(QFontDatabase::hasFamily(family)) << GetParam() << " is not installed";
        views::theme::useUiFamily(family);
        test::WorkshopWindowFixture::SetUp();
        ASSERT_EQ(QFontInfo(QApplication::font()).family(), family);
    }

    void TearDown() override
    {
        test::WorkshopWindowFixture::TearDown();
        views::theme::useUiFamily(views::theme::bundledUiFamily());
    }

    // The window's picture, named after the screen and the font.
    void shoot(const std::string& name) const
    {
        test::WorkshopWindowFixture::shoot(
            name + '-' + QString::fromLatin1(GetParam()).remove(QLatin1Char(' ')).toStdString());
    }

    void expectTopFits(const std::string& where)
    {
        settle();
        QWidget* top = navigator()->depth() > 0 ? navigator()->topContent() : nullptr;
        test::expectNoTextCut(top ? top : static_cast<QWidget*>(mainWindow()), where);
        shoot(where);
    }

    // Where a widget stood; a widget deleted since (a panel that rebuilds its
    // content) is not compared.
    struct Place {
        QPointer<QWidget> widget;
        QPoint at;
    };
    using Places = std::vector<Place>;

    static QPoint placeOf(const QWidget* w) { return w->mapTo(w->window(), QPoint()); }

    // The place in the window of `root` and every visible widget below it.
    static Places geometries(QWidget* root)
    {
        Places where;
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* w : widgets) {
            if (w->isVisible()) {
                where.push_back({w, placeOf(w)});
            }
        }
        return where;
    }

    // Whether every widget seen before and still shown stands where it
    // stood; with `onlyVertically`, it may move along its row but not up or
    // down.
    static void expectStill(const Places& before, const std::string& where,
                            bool onlyVertically = false)
    {
        for (const Place& place : before) {
            if (!place.widget || !place.widget->isVisible()) {
                continue;
            }
            const QPoint now = placeOf(place.widget);
            const std::string name = test::detail::widgetName(place.widget).toStdString();
            if (onlyVertically) {
                EXPECT_EQ(now.y(), place.at.y()) << where << ": " << name << " moved up or down";
            } else {
                EXPECT_EQ(now, place.at) << where << ": " << name << " moved";
            }
        }
    }

    // Whether every widget seen before and still shown stands at the same
    // distance from the left; it may move up or down.
    static void expectNotSideways(const Places& before, const std::string& where)
    {
        for (const Place& place : before) {
            if (place.widget && place.widget->isVisible()) {
                EXPECT_EQ(placeOf(place.widget).x(), place.at.x())
                    << where << ": " << test::detail::widgetName(place.widget).toStdString()
                    << " moved sideways";
            }
        }
    }
};

}  // namespace

TEST_P(ScreenWalkTest, EveryPageFitsAtBothSizes)
{
    // And at the common 1280 wide, where the dashboard's columns are narrowest.
    const WindowSize sizes[] = {kWalkedSizes[0], {1280, 800}, kWalkedSizes[1]};
    for (const WindowSize& size : sizes) {
        resizeTo(size);
        for (const test::WalkedPage& page : test::kWalkedPages) {
            type(Qt::Key_1 + page.index, Qt::ControlModifier);
            ASSERT_EQ(shell()->selectedIndex(), page.index);
            expectTopFits(std::string("page-") + page.name + "-" + sizeName(size));
        }
    }
}

TEST_P(ScreenWalkTest, EveryDialogAndScreenFitsAtBothSizes)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    for (const WindowSize& size : kWalkedSizes) {
        resizeTo(size);
        const QString backup =
            QDir(outside.path()).filePath(QString::fromStdString("kopia-" + sizeName(size)));
        for (const test::WalkedScreen& screen : walkedScreens(backup)) {
            const std::string where = std::string(screen.name) + "-" + sizeName(size);
            QCoro::Task<void> task = screen.open();
            ASSERT_EVENTUALLY(navigator()->depth() > 0 && find(screen.shownBy) &&
                              find(screen.shownBy)->isVisible())
                << where;
            expectTopFits(where);
            if (std::string(screen.name) == "closed-protocol") {
                press("amendButton");
                ASSERT_EVENTUALLY(find("amendmentDialog") && find("amendmentDialog")->isVisible());
                expectTopFits("amendment-" + sizeName(size));
            }
            closeAll();
            ASSERT_EVENTUALLY(task.isReady()) << where;
        }
        // The settings tabs, each by its own tab button.
        type(Qt::Key_1 + pages::settings, Qt::ControlModifier);
        for (const char* tab : {"tabGeneral", "tabCompany", "tabSecurity", "tabBackup"}) {
            press(QString::fromLatin1(tab));
            expectTopFits(std::string("settings-") + tab + "-" + sizeName(size));
        }
        type(Qt::Key_1 + pages::dashboard, Qt::ControlModifier);
    }
}

TEST_P(ScreenWalkTest, NothingMovesWhenAValidationLineAppears)
{
    struct Form {
        const char* name;
        std::function<QCoro::Task<void>()> open;
        QString dialog;
        QString save;
        QString problem;  // the line that shows the error
    };
    auto fromPage = [this] {
        return shell()->page(shell()->selectedIndex());
    };
    auto discard = [](auto task) -> QCoro::Task<void> {
        co_await std::move(task);
    };
    const std::vector<Form> forms = {
        {"new-client",
         [&] { return discard(services().fleetEntrances().showNewClientDialog(fromPage())); },
         "clientFormDialog", "clientFormSave", "clientNameProblem"},
        {"new-vehicle",
         [&] { return discard(services().fleetEntrances().showNewVehicleDialog(fromPage())); },
         "vehicleFormDialog", "vehicleFormSave", "vehicleRegistrationProblem"},
    };
    for (const WindowSize& size : kWalkedSizes) {
        resizeTo(size);
        for (const Form& form : forms) {
            const std::string where = std::string(form.name) + "-" + sizeName(size);
            QCoro::Task<void> task = form.open();
            ASSERT_EVENTUALLY(find(form.dialog) && find(form.dialog)->isVisible()) << where;
            settle();
            QWidget* dialog = find(form.dialog);
            const Places before = geometries(dialog);
            press(form.save);
            auto* problem = find<QLabel>(form.problem);
            ASSERT_TRUE(problem) << where;
            ASSERT_EVENTUALLY(problem->isVisible() && !problem->text().isEmpty()) << where;
            settle();
            expectStill(before, where);
            closeAll();
            ASSERT_EVENTUALLY(task.isReady()) << where;
        }

        // The amendment, from a closed protocol's details.
        const std::string where = "amendment-" + sizeName(size);
        QCoro::Task<void> details =
            services().protocolEntrances().openProtocolDetails(fromPage(), "p1");
        ASSERT_EVENTUALLY(find("amendButton") && find("amendButton")->isVisible());
        press("amendButton");
        ASSERT_EVENTUALLY(find("amendmentDialog") && find("amendmentDialog")->isVisible());
        settle();
        QWidget* dialog = find("amendmentDialog");
        const Places before = geometries(dialog);
        press("amendmentSave");
        ASSERT_EVENTUALLY(find("amendmentPersonProblem") &&
                          !find<QLabel>("amendmentPersonProblem")->text().isEmpty())
            << where;
        settle();
        expectStill(before, where);
        closeAll();
        ASSERT_EVENTUALLY(details.isReady()) << where;
    }
}

TEST_P(ScreenWalkTest, TheWizardStepsFitAndHoldStillAsTheirErrorAndChipsAppear)
{
    const store::Client client = *test::await(services().clients.getById("c1"));
    const store::Vehicle vehicle = *test::await(services().vehicles.getById("v1"));
    for (const WindowSize& size : kWalkedSizes) {
        resizeTo(size);
        const std::string at = "-" + sizeName(size);
        QCoro::Task<void> task =
            services().protocolEntrances().openIssueWizard(shell()->page(shell()->selectedIndex()));
        protocols::ProtocolWizard* wizard = nullptr;
        ASSERT_EVENTUALLY((wizard = find<protocols::ProtocolWizard>("protocolWizard")) &&
                          wizard->isVisible());
        expectTopFits("wizard-step-0-empty" + at);

        // The plate appears in the header once the parties are chosen, at the
        // head of the parties' line, which makes room for it along the row;
        // nothing moves up or down. The step below changes its own content,
        // but it starts where it did.
        QWidget* header = find("wizardHeader");
        QWidget* content = find("wizardContent");
        ASSERT_TRUE(header && content);
        Places before = geometries(header);
        before.push_back({content, placeOf(content)});
        // What the step shows may grow until it scrolls; its column does not
        // move sideways for the scroll bar.
        QWidget* stepScroll = find("stepScroll");
        ASSERT_TRUE(stepScroll);
        const Places step = geometries(stepScroll);
        wizard->state().chooseClient(client);
        wizard->state().chooseVehicle(vehicle);
        ASSERT_EVENTUALLY(find("wizardPlate"));
        settle();
        expectStill(before, "wizard plate" + at, true);
        expectNotSideways(step, "wizard step 0 with its parties" + at);
        expectTopFits("wizard-step-0" + at);

        press("wizardNext");
        ASSERT_EVENTUALLY(wizard->state().step() == 1 && find("mileageField"));
        expectTopFits("wizard-step-1" + at);

        // A mileage that is not a number: its error line, then the chips of
        // a good one; neither moves what was already on the screen.
        auto* mileage = find<QLineEdit>("mileageField");
        // The step just shown settles first (a slow build lays it out over
        // several turns of the event loop).
        settle();
        before = geometries(wizard);
        mileage->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(mileage, QStringLiteral("12a"));
        press("wizardNext");
        ASSERT_EVENTUALLY(find("wizardErrorBanner") && find("wizardErrorBanner")->isVisible());
        settle();
        EXPECT_EQ(wizard->state().step(), 1);
        expectStill(before, "wizard mileage error" + at);
        expectTopFits("wizard-step-1-error" + at);

        mileage->selectAll();
        QTest::keyClicks(mileage, QStringLiteral("123456"));
        ASSERT_EVENTUALLY(find("wizardChip"));
        settle();
        expectStill(before, "wizard chips" + at);

        press("wizardNext");
        ASSERT_EVENTUALLY(wizard->state().step() == 2);
        expectTopFits("wizard-step-2" + at);
        press("wizardNext");
        ASSERT_EVENTUALLY(wizard->state().step() == 3);
        expectTopFits("wizard-step-3" + at);

        closeAll();
        ASSERT_EVENTUALLY(task.isReady());
    }
}

TEST_P(ScreenWalkTest, TheProtocolsToolbarHoldsStillAsTheSearchAndFilterChange)
{
    for (const WindowSize& size : kWalkedSizes) {
        resizeTo(size);
        type(Qt::Key_1 + pages::protocols, Qt::ControlModifier);
        settle();
        const Places before = geometries(find("protocolsToolbar"));
        QWidget* field = find("protocolsSearch");
        ASSERT_TRUE(field);
        auto* search = qobject_cast<QLineEdit*>(field);
        if (!search) {
            search = field->findChild<QLineEdit*>();
        }
        ASSERT_TRUE(search);
        search->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(search, QStringLiteral("WYD"));
        settle();
        press("filter_drafts");
        settle();
        expectStill(before, "protocols toolbar-" + sizeName(size));
        expectTopFits("page-protocols-filtered-" + sizeName(size));
        search->clear();
        press("filter_all");
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, ScreenWalkTest, ::testing::Values("Liberation Sans", "DejaVu Sans"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::erase(name, ' ');
                             return name;
                         });
