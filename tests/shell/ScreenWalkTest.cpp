#include "fleet/ui/ClientDetailsScreen.h"
#include "protocols/ui/ProtocolWizard.h"
#include "services/AppServices.h"
#include "services/Pages.h"
#include "shell/HomeShell.h"
#include "shell/MainWindow.h"
#include "store/records/Companions.h"
#include "store/sql/RowWriter.h"
#include "support/AppWindowFixture.h"
#include "support/Motion.h"
#include "support/TextFit.h"
#include "support/WorkshopSeed.h"
#include "views/navigation/Navigator.h"
#include "views/theme/UiFont.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace welmora;
using store::DateTime;
using store::ProtocolKind;
using store::ProtocolStatus;
namespace pages = services::pages;

namespace {

struct WindowSize {
    int width;
    int height;
};
constexpr WindowSize kSizes[] = {{1100, 680}, {1920, 1080}};

std::string sizeName(const WindowSize& size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The whole program over a workshop with long names, the longest plate and
// a full VIN, closed and open protocols and reservations, walked from the
// keyboard and the screens' entrances at the smallest and a large window.
// Each walk runs in the bundled font the other tests draw with, and once more
// in a wider proportional one, as a machine's own default font may be.
class ScreenWalkTest : public test::AppWindowFixture, public ::testing::WithParamInterface<const char*> {
protected:
    std::shared_ptr<const store::Clock> makeClock() override
    {
        return std::make_shared<store::ManualClock>(DateTime::utcTime(2026, 3, 14, 9, 20, 30));
    }

    void SetUp() override
    {
        const QString family = QString::fromLatin1(GetParam());
        ASSERT_TRUE(QFontDatabase::hasFamily(family)) << GetParam() << " is not installed";
        views::theme::useUiFamily(family);
        test::AppWindowFixture::SetUp();
        ASSERT_EQ(QFontInfo(QApplication::font()).family(), family);
        seedWorkshop();
        mainWindow()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow()));
    }

    void TearDown() override
    {
        test::AppWindowFixture::TearDown();
        views::theme::useUiFamily(views::theme::bundledUiFamily());
    }

    void exec(QCoro::Task<void> task) { test::await(std::move(task)); }

    void seedWorkshop()
    {
        store::AppDatabase& db = database();
        const DateTime t0 = DateTime::local(2026, 1, 5, 9, 0);
        struct V {
            const char* id;
            const char* plate;
            const char* make;
            const char* model;
            const char* vin;
        };
        const V vehicles[] = {
            {"v1", "WPR 12345 ABCDEFGHIJ", "Volkswagen", "Transporter Kombi Długi",
             "WVWZZZ3CZWE689725"},
            {"v2", "WX 2002B", "Škoda", "Octavia Combi", "TMBJG7NE8L0123456"},
            {"v3", "KR 6006F", "Mercedes-Benz", "Sprinter 316 CDI", "WDB9066331S123456"},
        };
        for (const V& v : vehicles) {
            auto row = store::VehiclesCompanion::insert(v.id, t0, t0, v.plate);
            row.setMake(QString::fromUtf8(v.make)).setModel(QString::fromUtf8(v.model));
            row.setVin(QString::fromLatin1(v.vin)).setProductionYear(2021);
            exec(store::insertRow(db, row));
        }
        const QStringList names = {QStringLiteral("Grzegorz Brzęczyszczykiewicz-Wiśniewski"),
                                   QStringLiteral("Małgorzata Szczepańska-Jabłońska"),
                                   QStringLiteral("Przedsiębiorstwo Usługowo-Handlowe Żółw")};
        for (int i = 0; i < names.size(); ++i) {
            auto row =
                store::ClientsCompanion::insert("c" + QString::number(i + 1), t0, t0, names[i]);
            row.setPhone(QStringLiteral("+48 600 700 800"))
                .setEmail(QStringLiteral("malgorzata.szczepanska@przedsiebiorstwo.pl"))
                .setIdDocumentNumber(QStringLiteral("ABC123456"));
            exec(store::insertRow(db, row));
        }
        // Each issue is due back nine days after it was made.
        const test::SeedProtocol protocols[] = {
            {"p1", "v1", "c1", ProtocolKind::issue, ProtocolStatus::finalized,
             DateTime::local(2026, 3, 3, 9, 0), DateTime::local(2026, 3, 12, 9, 0)},
            {"p2", "v2", "c2", ProtocolKind::issue, ProtocolStatus::finalized,
             DateTime::local(2026, 2, 10, 9, 0), DateTime::local(2026, 2, 19, 9, 0)},
            {"p3", "v2", "c2", ProtocolKind::return_, ProtocolStatus::finalized,
             DateTime::local(2026, 3, 6, 14, 0), std::nullopt, "p2"},
            {"p4", "v3", "c3", ProtocolKind::issue, ProtocolStatus::draft,
             DateTime::local(2026, 3, 14, 8, 40), DateTime::local(2026, 3, 23, 8, 40)},
        };
        test::seedProtocols(db, protocols, 123456);
        const test::SeedReservation reservations[] = {
            {"r1", "v3", "c3", store::ReservationKind::reservation,
             "Auto zastępcze po kolizji na skrzyżowaniu", DateTime::local(2026, 3, 16, 9, 0),
             DateTime::local(2026, 3, 23, 9, 0)},
            {"r2", "v2", "c1", store::ReservationKind::reservation, "Naprawa blacharska",
             DateTime::local(2026, 3, 18, 14, 30), DateTime::local(2026, 3, 21, 12, 0)},
        };
        test::seedReservations(db, reservations, t0);
    }

    static QWidget* focused() { return QApplication::focusWidget(); }

    void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = focused() ? focused() : static_cast<QWidget*>(mainWindow());
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }

    // Presses a button the way the keyboard does: focus, then Space.
    void press(const QString& name)
    {
        auto* button = find<QAbstractButton>(name);
        ASSERT_TRUE(button) << "no button named " << name.toStdString();
        ASSERT_EVENTUALLY(button->isVisible() && button->isEnabled());
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
    }

    void resizeTo(const WindowSize& size)
    {
        mainWindow()->resize(size.width, size.height);
        QCoreApplication::processEvents();
        ASSERT_EVENTUALLY(mainWindow()->size() == QSize(size.width, size.height));
    }

    // Lets layouts, loads and the 140 ms transitions settle: a loaded machine
    // (the sanitizer build beside other tests) can take longer than the
    // transitions' time, so it also waits until no widget of the window has
    // moved or changed its size between two looks, or three seconds passed.
    void settle() const
    {
        test::waitUntil([this] { return test::motionDone(mainWindow()); }, 3000);
        const auto look = [this] {
            std::vector<QRect> where;
            for (const QWidget* w : mainWindow()->findChildren<QWidget*>()) {
                if (w->isVisible()) {
                    where.emplace_back(placeOf(w), w->size());
                }
            }
            return where;
        };
        QElapsedTimer waited;
        waited.start();
        std::vector<QRect> last = look();
        while (waited.elapsed() < 3000) {
            QTest::qWait(60);
            std::vector<QRect> now = look();
            if (now == last) {
                return;
            }
            last = std::move(now);
        }
    }

    void shoot(const std::string& name) const
    {
        const QString folder = qEnvironmentVariable("WELMORA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QString file = QString::fromStdString(name) + QLatin1Char('-') +
                           QString::fromLatin1(GetParam()).remove(QLatin1Char(' '));
            mainWindow()->grab().save(QDir(folder).filePath(file + QStringLiteral(".png")));
        }
    }

    void expectTopFits(const std::string& where)
    {
        settle();
        QWidget* top = navigator()->depth() > 0 ? navigator()->topContent() : nullptr;
        test::expectNoTextCut(top ? top : static_cast<QWidget*>(mainWindow()), where);
        shoot(where);
    }

    // Closes what the navigator shows on top until only the pages are left.
    void closeAll()
    {
        for (int i = 0; i < 6 && navigator()->depth() > 0; ++i) {
            navigator()->pop();
            QCoreApplication::processEvents();
        }
        ASSERT_EVENTUALLY(navigator()->depth() == 0);
        // Closed screens delete themselves on a later turn; none is found again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
    const struct {
        int index;
        const char* name;
    } walk[] = {{pages::dashboard, "dashboard"}, {pages::calendar, "calendar"},
                {pages::protocols, "protocols"}, {pages::clients, "clients"},
                {pages::vehicles, "vehicles"},   {pages::sync, "sync"},
                {pages::settings, "settings"}};
    for (const WindowSize& size : kSizes) {
        resizeTo(size);
        for (const auto& page : walk) {
            type(Qt::Key_1 + page.index, Qt::ControlModifier);
            ASSERT_EQ(shell()->selectedIndex(), page.index);
            expectTopFits(std::string("page-") + page.name + "-" + sizeName(size));
        }
    }
}

TEST_P(ScreenWalkTest, EveryDialogAndScreenFitsAtBothSizes)
{
    // Each opened through its own entrance; the task lives until its screen
    // is closed.
    struct Screen {
        const char* name;
        std::function<QCoro::Task<void>()> open;
        QString shownBy;  // the object name that tells the screen is in place
    };
    auto fromPage = [this] {
        return shell()->page(shell()->selectedIndex());
    };
    auto discard = [](auto task) -> QCoro::Task<void> {
        co_await std::move(task);
    };
    // What a screen opened by its button gives: nothing to wait for.
    auto shown = []() -> QCoro::Task<void> {
        co_return;
    };
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    QString backup;
    const std::vector<Screen> screens = {
        {"new-client",
         [&] { return discard(services().fleetEntrances().showNewClientDialog(fromPage())); },
         "clientFormDialog"},
        {"new-vehicle",
         [&] { return discard(services().fleetEntrances().showNewVehicleDialog(fromPage())); },
         "vehicleFormDialog"},
        {"client-details",
         [&] { return fleet::ClientDetailsScreen::open(fromPage(), services(), "c1"); },
         "clientDetailsScreen"},
        {"vehicle-details",
         [&] { return services().fleetEntrances().openVehicleDetails(fromPage(), "v1"); },
         "vehicleDetailsScreen"},
        {"closed-protocol",
         [&] { return services().protocolEntrances().openProtocolDetails(fromPage(), "p1"); },
         "amendButton"},
        // By the calendar's button, once the calendar shows its fleet.
        {"reservation-editor",
         [&] {
             type(Qt::Key_1 + pages::calendar, Qt::ControlModifier);
             test::waitUntil([&] {
                 QWidget* skeleton = find("calendarSkeleton");
                 return skeleton && !skeleton->isVisible();
             });
             press("newReservationButton");
             return shown();
         },
         "reservationEditor"},
        // From the backup tab: a backup made there, then picked for a restore.
        {"restore-confirmation",
         [&] {
             type(Qt::Key_1 + pages::settings, Qt::ControlModifier);
             press("tabBackup");
             fileDialogs().folderAnswers.push_back(backup);
             press("backupButton");
             test::waitUntil([&] { return QFileInfo::exists(backup); });
             // The card is busy until the copy is done.
             test::waitUntil([&] {
                 auto* restore = find<QAbstractButton>("restoreButton");
                 return restore && restore->isEnabled();
             });
             fileDialogs().folderAnswers.push_back(backup);
             press("restoreButton");
             return shown();
         },
         "restoreConfirmDialog"},
    };
    for (const WindowSize& size : kSizes) {
        resizeTo(size);
        backup = QDir(outside.path()).filePath(QString::fromStdString("kopia-" + sizeName(size)));
        for (const Screen& screen : screens) {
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
    for (const WindowSize& size : kSizes) {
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
    for (const WindowSize& size : kSizes) {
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
    for (const WindowSize& size : kSizes) {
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

INSTANTIATE_TEST_SUITE_P(Fonts, ScreenWalkTest,
                         ::testing::Values("Liberation Sans", "DejaVu Sans"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::erase(name, ' ');
                             return name;
                         });
