#include "fleet/ui/FleetScreens.h"
#include "protocols/ui/ProtocolScreens.h"
#include "protocols/ui/ProtocolWizard.h"
#include "protocols/ui/ReturnVehiclePickerDialog.h"
#include "shell/dashboard/ActivityBarChart.h"
#include "shell/dashboard/DashboardPage.h"
#include "shell/dashboard/FleetDonut.h"
#include "shell/dashboard/LoadingCard.h"
#include "shell/dashboard/ResponsiveGrid.h"
#include "shell/dashboard/TapArea.h"
#include "shell/dashboard/TrendChip.h"
#include "store/records/Companions.h"
#include "store/sql/RowWriter.h"
#include "store/sql/WatchShare.h"
#include "support/FakeEntrances.h"
#include "support/Motion.h"
#include "support/PageFixture.h"
#include "support/TextFit.h"
#include "support/Timers.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/EmptyState.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/StatusPill.h"

#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

using namespace welmora;
using store::DateTime;
using store::ProtocolKind;
using store::ProtocolsCompanion;
using store::ProtocolStatus;
using test::await;

namespace {

// The clock of the page fixture: Saturday 14 March 2026, 10:20:30 in Warsaw.
const DateTime kNow = DateTime::utcTime(2026, 3, 14, 9, 20, 30);

class DashboardPageTest : public test::PageFixture {
protected:
    test::RecordingProtocolEntrances* protocolScreens = nullptr;
    test::RecordingFleetEntrances* fleetScreens = nullptr;
    shell::DashboardPage* page = nullptr;

    void useRecordingEntrances()
    {
        auto protocolsRecorder = std::make_unique<test::RecordingProtocolEntrances>();
        auto fleetRecorder = std::make_unique<test::RecordingFleetEntrances>();
        protocolScreens = protocolsRecorder.get();
        fleetScreens = fleetRecorder.get();
        services->setEntrances(std::move(protocolsRecorder), std::move(fleetRecorder));
    }

    void openPage(int width = 1280, int height = 800)
    {
        page = host(new shell::DashboardPage(*services));
        navigator->resize(width, height);
    }

    void addVehicle(const QString& id, const QString& plate)
    {
        await(store::insertRow(*db, store::VehiclesCompanion::insert(id, kNow, kNow, plate)));
    }

    void addClient(const QString& id, const QString& name)
    {
        await(store::insertRow(*db, store::ClientsCompanion::insert(id, kNow, kNow, name)));
    }

    void addProtocol(const QString& id, const QString& vehicle, const QString& client,
                     ProtocolKind kind, ProtocolStatus status, DateTime created,
                     std::optional<DateTime> expectedReturn = std::nullopt,
                     std::optional<QString> related = std::nullopt)
    {
        auto row = ProtocolsCompanion::insert(
            id, created, created, vehicle, client, kind,
            (kind == ProtocolKind::issue ? "WYD/2026/" : "ZWR/2026/") + id);
        row.setStatus(status);
        if (status == ProtocolStatus::finalized) {
            row.setFinalizedAt(created.addSecs(1800));
        }
        if (expectedReturn) {
            row.setExpectedReturnAt(*expectedReturn);
        }
        if (related) {
            row.setRelatedProtocolId(*related);
        }
        await(store::insertRow(*db, row));
    }

    void addReservation(const QString& id, const QString& vehicle, const QString& client,
                        const QString& title, DateTime start, DateTime end)
    {
        store::ReservationsCompanion row;
        row.setId(id).setCreatedAt(kNow).setUpdatedAt(kNow).setVehicleId(vehicle);
        row.setKind(store::ReservationKind::reservation).setStartAt(start).setEndAt(end);
        row.setTitle(title).setStatus(store::ReservationStatus::planned).setClientId(client);
        await(store::insertRow(*db, row));
    }

    // Clicks the part of a tile that reacts to clicks.
    static void tap(QWidget* widget)
    {
        auto* area = qobject_cast<shell::TapArea*>(widget);
        if (!area) {
            area = widget->findChild<shell::TapArea*>();
        }
        QTest::mouseClick(area ? static_cast<QWidget*>(area) : widget, Qt::LeftButton);
    }

    void audit(store::AuditAction action, const QString& entity, std::optional<QString> details)
    {
        await(services->auditLog.record(*db, action, QStringLiteral("Protocol"), entity, details));
    }

    // A workshop in use: four cars, two of them out (one overdue, one due
    // tomorrow), one car reserved now, a draft, a closed return and a
    // reservation ahead.
    void seed()
    {
        addVehicle("v1", "WX 1001A");
        addVehicle("v2", "WX 2002B");
        addVehicle("v3", "WX 3003C");
        addVehicle("v4", "WX 4004D");
        addClient("c1", "Anna Nowak");
        addClient("c2", "Jan Kowalski");
        addClient("c3", "Ewa Lis");
        addProtocol("p1", "v1", "c1", ProtocolKind::issue, ProtocolStatus::finalized,
                    DateTime::local(2026, 3, 2, 9, 0), DateTime::local(2026, 3, 12, 16, 0));
        addProtocol("p2", "v2", "c2", ProtocolKind::issue, ProtocolStatus::finalized,
                    DateTime::local(2026, 3, 13, 9, 0), DateTime::local(2026, 3, 15, 16, 0));
        addProtocol("p3", "v3", "c3", ProtocolKind::issue, ProtocolStatus::finalized,
                    DateTime::local(2026, 2, 20, 9, 0), DateTime::local(2026, 2, 25, 16, 0));
        addProtocol("p4", "v3", "c3", ProtocolKind::return_, ProtocolStatus::finalized,
                    DateTime::local(2026, 2, 24, 15, 0), std::nullopt, QStringLiteral("p3"));
        addProtocol("p5", "v4", "c2", ProtocolKind::issue, ProtocolStatus::draft,
                    DateTime::local(2026, 3, 14, 8, 0));
        addReservation("r1", "v3", "c1", "Wymiana opon", DateTime::local(2026, 3, 14, 8, 0),
                       DateTime::local(2026, 3, 14, 18, 0));
        addReservation("r2", "v4", "c2", "Auto na weekend", DateTime::local(2026, 3, 18, 9, 30),
                       DateTime::local(2026, 3, 20, 9, 30));
        audit(store::AuditAction::finalized, "p2", QStringLiteral("WYD/2026/p2"));
        audit(store::AuditAction::erased, "c9", std::nullopt);
    }

    template <class T = QWidget>
    T* child(const char* name) const
    {
        return page->findChild<T*>(QLatin1String(name));
    }

    QStringList texts(const char* name) const
    {
        QStringList out;
        for (QWidget* w : page->findChildren<QWidget*>(QLatin1String(name))) {
            if (auto* label = qobject_cast<QLabel*>(w)) {
                out << label->text();
            } else if (auto* elided = qobject_cast<views::ElidedLabel*>(w)) {
                out << elided->text();
            } else if (auto* pill = qobject_cast<views::StatusPill*>(w)) {
                out << pill->text();
            }
        }
        return out;
    }

    QString text(const char* name) const
    {
        const QStringList all = texts(name);
        return all.isEmpty() ? QStringLiteral("<none>") : all.first();
    }

    // Messages of the error panels on the page.
    QStringList errorMessages() const
    {
        QStringList out;
        for (auto* panel : page->findChildren<views::ErrorPanel*>()) {
            out << panel->messageLabel()->text();
        }
        return out;
    }

    bool settled() const
    {
        return page && page->findChildren<shell::LoadingCard*>().isEmpty() &&
               !child("activityLoading");
    }
};

QCoro::Task<void> holdWhile(std::shared_ptr<bool> held)
{
    while (*held) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    }
}

}  // namespace

TEST_F(DashboardPageTest, LoadingWhileATransactionHoldsTheDatabase)
{
    useRecordingEntrances();
    seed();
    auto held = std::make_shared<bool>(true);
    auto body = [held](store::Transaction&) {
        return holdWhile(held);
    };
    QCoro::Task<void> holding = db->transaction(body);
    openPage();
    ASSERT_TRUE(test::waitUntil([&] {
        return page->findChildren<shell::LoadingCard*>().size() >= 5 && child("activityLoading");
    }));

    EXPECT_GE(page->findChildren<shell::LoadingCard*>().size(), 5);
    EXPECT_TRUE(child("activityLoading"));
    EXPECT_FALSE(child("onboardingCard")->isVisible());
    EXPECT_TRUE(child("activityChartCard")->isVisible());
    EXPECT_EQ(texts("kpiValue"), QStringList({"—", "—", "—"}));
    EXPECT_EQ(texts("fleetTileValue"), QStringList({"—", "—", "—", "—"}));
    EXPECT_EQ(text("fleetTileCaption"), "Gotowe do wydania");
    EXPECT_EQ(texts("trendChip").size(), 0);
    EXPECT_EQ(page->findChildren<shell::TrendChip*>().size(), 0);
    shot("dashboard-loading");

    *held = false;
    await(std::move(holding));
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    EXPECT_EQ(texts("kpiValue"), QStringList({"3", "1", "0"}));
}

TEST_F(DashboardPageTest, ErrorsShowInTheirOwnPanels)
{
    useRecordingEntrances();
    seed();
    execute("ALTER TABLE protocols RENAME TO protocols_away");
    execute("ALTER TABLE audit_events RENAME TO audit_away");
    openPage();
    ASSERT_TRUE(test::waitUntil([&] { return errorMessages().size() >= 6; }));
    const QStringList messages = errorMessages();
    for (const char* message :
         {"Nie udało się wczytać ostatnich protokołów.",
          "Nie udało się wczytać listy \"Wymaga uwagi\".", "Nie udało się wczytać aktywności.",
          "Nie udało się wczytać stanu floty.", "Nie udało się wczytać rezerwacji."}) {
        EXPECT_TRUE(messages.contains(QString::fromUtf8(message))) << message;
    }
    // The chart and the activity panel both fail, each with its message.
    EXPECT_EQ(messages.count("Nie udało się wczytać aktywności."), 2);
    for (auto* panel : page->findChildren<views::ErrorPanel*>()) {
        EXPECT_FALSE(panel->retryButton()) << panel->messageLabel()->text().toStdString();
        ASSERT_TRUE(panel->detailsLabel());
        EXPECT_TRUE(panel->detailsLabel()->text().contains("no such table"));
    }
    EXPECT_FALSE(child("onboardingCard")->isVisible());
    EXPECT_EQ(texts("kpiValue"), QStringList({"—", "—", "0"}));
    EXPECT_EQ(texts("fleetTileValue"), QStringList({"—", "—", "—", "—"}));
    shot("dashboard-errors");

    // Back to normal: every panel shows its data again without a retry.
    execute("ALTER TABLE protocols_away RENAME TO protocols");
    execute("ALTER TABLE audit_away RENAME TO audit_events");
    addClient("c4", "Nowy Klient");
    addProtocol("p9", "v4", "c4", ProtocolKind::issue, ProtocolStatus::draft, kNow);
    audit(store::AuditAction::backedUp, "b1", std::nullopt);
    test::waitUntil([&] { return errorMessages().isEmpty(); });
    EXPECT_EQ(errorMessages(), QStringList());
    EXPECT_EQ(texts("kpiValue"), QStringList({"4", "2", "0"}));
}

TEST_F(DashboardPageTest, EmptyWorkshopShowsTheFirstSteps)
{
    useRecordingEntrances();
    openPage();
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    EXPECT_TRUE(child("onboardingCard")->isVisible());
    auto* vehicles = child<views::PillChip>("onboardingVehicles");
    auto* clients = child<views::PillChip>("onboardingClients");
    ASSERT_TRUE(vehicles && clients);
    EXPECT_EQ(vehicles->text(), "0 pojazdów w bazie");
    EXPECT_EQ(clients->text(), "0 klientów w bazie");
    EXPECT_FALSE(child("activityChartCard")->isVisible());
    EXPECT_TRUE(child("recentEmpty"));
    EXPECT_TRUE(child("attentionEmpty"));
    EXPECT_EQ(child<views::SectionHeader>("attentionHeader")->descriptionLabel(), nullptr);
    EXPECT_TRUE(child("attentionSeeAll"));
    EXPECT_TRUE(child("fleetStatusEmpty"));
    EXPECT_TRUE(child("upcomingEmpty"));
    EXPECT_EQ(text("activityEmpty"),
              "Tu pojawi się historia: zamknięcia protokołów, korekty i kopie zapasowe.");
    EXPECT_EQ(texts("fleetTileValue"), QStringList({"0", "0", "0", "0"}));
    EXPECT_EQ(texts("fleetTileCaption"), QStringList({"Gotowe do wydania", "Aktualnie u klientów",
                                                      "Nic nie czeka", "Brak przetrzymanych aut"}));
    EXPECT_EQ(texts("kpiValue"), QStringList({"0", "0", "0"}));
    test::expectNothingClipped(page);

    QTest::mouseClick(child<QPushButton>("onboardingStart"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("headerIssue"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("headerReturn"), Qt::LeftButton);
    EXPECT_EQ(protocolScreens->calls, QStringList({"issue", "issue", "choose"}));

    QTest::mouseClick(child<QPushButton>("onboardingHowItWorks"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return navigator->depth() == 1; }));
    EXPECT_EQ(navigator->findChildren<QWidget*>("howItWorksStep").size(), 3);
    click("howItWorksClose");
    ASSERT_TRUE(test::waitUntil([&] { return navigator->depth() == 0; }));

    // The first protocol: the card and the empty states give way by themselves.
    addVehicle("v1", "WX 1001A");
    addClient("c1", "Anna Nowak");
    auto chip = [&](const char* name) {
        auto* found = child<views::PillChip>(name);
        return found ? found->text() : QString();
    };
    ASSERT_TRUE(test::waitUntil([&] {
        return chip("onboardingVehicles") == "1 pojazd w bazie" &&
               chip("onboardingClients") == "1 klient w bazie";
    }));
    addProtocol("p1", "v1", "c1", ProtocolKind::issue, ProtocolStatus::draft, kNow);
    ASSERT_TRUE(test::waitUntil([&] { return !child("onboardingCard")->isVisible(); }));
    ASSERT_TRUE(test::waitUntil([&] { return child("recentRow") != nullptr; }));
    EXPECT_TRUE(child("activityChartCard")->isVisible());
    EXPECT_FALSE(child("recentEmpty"));
}

TEST_F(DashboardPageTest, ShowsTheWorkshopsDay)
{
    useRecordingEntrances();
    seed();
    openPage();
    ASSERT_TRUE(test::waitUntil([&] { return settled() && child("recentPlate"); }));
    test::deliverPosted();

    EXPECT_EQ(text("dashboardGreeting"), "Dzień dobry · sobota, 14 marca");
    EXPECT_FALSE(child("onboardingCard")->isVisible());
    // Fleet strip: v4 free, v1 and v2 out, v3 reserved now.
    EXPECT_EQ(texts("fleetTileValue"), QStringList({"1", "2", "2", "1"}));
    EXPECT_EQ(texts("fleetTileCaption"),
              QStringList({"Gotowe do wydania", "Aktualnie u klientów",
                           "Najpilniej: 2 dni po terminie", "2 dni po terminie"}));
    // This month p1, p2, p5; February p3, p4; one draft; no photos.
    EXPECT_EQ(texts("kpiValue"), QStringList({"3", "1", "0"}));
    auto* trend = child<shell::TrendChip>("trendChip");
    ASSERT_TRUE(trend);
    EXPECT_EQ(trend->trend(), shell::Trend::up);
    EXPECT_EQ(trend->toolTip(), "+1 vs poprzedni miesiąc");

    // Attention: overdue p1, p2 tomorrow, the draft p5.
    EXPECT_EQ(child<views::SectionHeader>("attentionHeader")->descriptionLabel()->text(),
              "1 przeterminowany · 1 zwrot wkrótce · 1 szkic");
    EXPECT_EQ(texts("attentionBadge"), QStringList({"Po terminie", "Wkrótce", "Wymaga działania"}));
    EXPECT_EQ(texts("attentionDetail"),
              QStringList({"2 dni po terminie", "Zwrot jutro", "Dokumentacja niedokończona"}));
    ASSERT_TRUE(test::waitUntil([&] { return texts("attentionClient").first() == "Anna Nowak"; }));
    EXPECT_EQ(texts("attentionRegistration"), QStringList({"WX 1001A", "WX 2002B", "WX 4004D"}));

    // Recent protocols, newest first.
    EXPECT_EQ(texts("recentNumber"), QStringList({"WYD/2026/p5", "WYD/2026/p2", "WYD/2026/p1",
                                                  "ZWR/2026/p4", "WYD/2026/p3"}));
    EXPECT_EQ(texts("recentKind"),
              QStringList({"Wydanie", "Wydanie", "Wydanie", "Zwrot", "Wydanie"}));
    EXPECT_EQ(texts("recentStatus"),
              QStringList({"Szkic", "Zamknięty", "Zamknięty", "Zamknięty", "Zamknięty"}));
    // A draft shows its creation, a closed one its closing (30 minutes later here).
    EXPECT_EQ(texts("recentUpdated").mid(0, 2),
              QStringList({"14.03.2026 08:00", "13.03.2026 09:30"}));

    // Fleet panel: 3 of 4 in use (no car unavailable): 75 %.
    EXPECT_EQ(text("utilisationValue"), "75%");
    EXPECT_EQ(texts("legendLabel"), QStringList({"Dostępny", "U klienta", "Zarezerwowany"}));
    EXPECT_EQ(texts("legendShare"), QStringList({"25%", "50%", "25%"}));
    auto* donut = child<shell::FleetDonut>("fleetDonut");
    ASSERT_TRUE(donut);
    EXPECT_EQ(donut->segments().size(), 3u);

    // Upcoming: only the reservation that lies ahead.
    EXPECT_EQ(texts("upcomingTitle"), QStringList({"Auto na weekend"}));
    EXPECT_EQ(texts("upcomingSubtitle"), QStringList({"WX 4004D  ·  Jan Kowalski"}));
    EXPECT_EQ(texts("upcomingStart"), QStringList({"18.03, 09:30"}));

    // Recent activity, newest first, labels from the one label function.
    EXPECT_EQ(texts("activityLabel"),
              QStringList({"Usunięto dane osobowe (RODO)", "Zamknięto protokół"}));
    EXPECT_EQ(texts("activityDetails"), QStringList({"WYD/2026/p2"}));
    EXPECT_EQ(texts("activityTime"), QStringList({"Dziś, 10:20", "Dziś, 10:20"}));

    auto* chart = child<shell::ActivityBarChart>("activityBarChart");
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->counts()[13], 1);
    EXPECT_EQ(chart->counts()[12], 1);
    EXPECT_EQ(text("counterTotal"), "3");
    EXPECT_EQ(text("counterToday"), "razem, 1 dziś");
    EXPECT_EQ(text("chartFirstDay"), "01.03");
    test::expectNothingClipped(page);
}

TEST_F(DashboardPageTest, ClicksGoWhereTheyShould)
{
    useRecordingEntrances();
    seed();
    openPage();
    ASSERT_TRUE(test::waitUntil([&] { return settled() && child("recentRow"); }));
    ASSERT_TRUE(test::waitUntil([&] { return test::motionDone(page); }));

    tap(page->findChildren<QWidget*>("recentRow").at(1));
    tap(page->findChildren<QWidget*>("attentionItem").at(0));
    tap(page->findChildren<QWidget*>("attentionItem").at(2));
    tap(child("quickIssue"));
    tap(child("quickReturn"));
    tap(child("quickVehicle"));
    EXPECT_EQ(protocolScreens->calls,
              QStringList({"details p2", "return p1", "details p5", "issue", "choose"}));
    EXPECT_EQ(fleetScreens->calls, QStringList({"newVehicle"}));

    struct Case {
        const char* widget;
        int page;
    };
    for (const Case& c :
         {Case{"quickReservation", 1}, Case{"attentionSeeAll", 1}, Case{"activitySeeAll", 6},
          Case{"upcomingCalendar", 1}, Case{"tileAvailable", 4}, Case{"tileIssued", 1}}) {
        services->navigationRequest.set(std::nullopt);
        QWidget* target = child(c.widget);
        ASSERT_TRUE(target) << c.widget;
        tap(target);
        EXPECT_EQ(services->navigationRequest.value(), std::optional<int>(c.page)) << c.widget;
    }
    services->navigationRequest.set(std::nullopt);
    tap(child("kpiDrafts"));
    EXPECT_EQ(services->protocolsFilterRequest.value(),
              std::optional(store::ProtocolsFilter::drafts));
    EXPECT_EQ(services->navigationRequest.value(), std::optional<int>(2));
}

TEST_F(DashboardPageTest, PartiesAreAskedOncePerProtocolAndAFailureShowsDashes)
{
    useRecordingEntrances();
    seed();
    // A protocol whose client row is gone (written past the foreign keys).
    execute("PRAGMA foreign_keys = OFF");
    addProtocol("p6", "v4", "gone", ProtocolKind::issue, ProtocolStatus::draft,
                DateTime::local(2026, 3, 14, 9, 0));
    execute("PRAGMA foreign_keys = ON");
    openPage();
    ASSERT_TRUE(test::waitUntil([&] { return settled() && child("recentPlate"); }));
    ASSERT_TRUE(test::waitUntil([&] { return texts("recentClient").first() == "—"; }));
    EXPECT_EQ(texts("recentVehicle").first(), "—");
    EXPECT_EQ(texts("recentClient").at(1), "Jan Kowalski");
    EXPECT_TRUE(texts("attentionClient").contains("—"));

    // The table and the attention list share the page's cache: one fetch per
    // protocol shown, also after deliveries that change nothing of them.
    EXPECT_EQ(page->parties().started(), 6);
    audit(store::AuditAction::created, "x", std::nullopt);
    QTest::qWait(200);  // the deliveries the write sets off have come
    EXPECT_EQ(page->parties().started(), 6);
}

// The parties follow the clients: an erased client's name leaves the
// attention list and the recent protocols without a restart; the lines of the
// table are kept and show the change.
TEST_F(DashboardPageTest, AnErasedClientsNameLeavesTheDashboardAndTheLinesAreKept)
{
    seed();
    openPage();
    ASSERT_TRUE(test::waitUntil([&] {
        return settled() && texts("recentClient").contains("Anna Nowak") &&
               texts("attentionClient").contains("Anna Nowak");
    }));
    const QList<QWidget*> lines = page->findChildren<QWidget*>("recentRow");
    ASSERT_EQ(lines.size(), 5);

    const auto result = await(services->clients.erase("c1"));
    Q_UNUSED(result);
    ASSERT_TRUE(test::waitUntil([&] {
        const QStringList shown = texts("recentClient") + texts("attentionClient");
        return !shown.contains("Anna Nowak") && !shown.contains(QStringLiteral("…"));
    })) << (texts("recentClient") + texts("attentionClient")).join('|').toStdString();
    EXPECT_EQ(page->findChildren<QWidget*>("recentRow"), lines);

    // One protocol changed: its line shows it, every line is the one it was.
    store::DraftConditions change;
    change.mileageKm = 1234;
    await(services->protocols.updateDraft("p5", change));
    QTest::qWait(200);  // the deliveries the write sets off have come
    EXPECT_EQ(page->findChildren<QWidget*>("recentRow"), lines);
}

TEST_F(DashboardPageTest, PanelsShareTheirWatchQueries)
{
    useRecordingEntrances();
    openPage();
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    // protocols, open handovers, recent, audit, photos, vehicles, clients.
    EXPECT_EQ(page->watches()->count(), 7);
}

// A long registration keeps its place before a long client's name: at every
// window size it shows whole, and the name gives way, whole in its tooltip.
TEST_F(DashboardPageTest, AttentionRowsShowTheWholeRegistrationBeforeTheName)
{
    useRecordingEntrances();
    const QStringList plates{"WPI 12345X", "WPI-12345X/ZAST-0007"};
    addVehicle("v1", plates[0]);
    addVehicle("v2", plates[1]);
    addClient("c1",
              "Przedsiębiorstwo Produkcyjno-Handlowo-Usługowe Auto-Serwis Zbigniew "
              "Wiśniewski-Kowalczyk i Wspólnicy sp. j.");
    addProtocol("p1", "v1", "c1", ProtocolKind::issue, ProtocolStatus::finalized,
                DateTime::local(2026, 3, 2, 9, 0), DateTime::local(2026, 3, 12, 16, 0));
    addProtocol("p2", "v2", "c1", ProtocolKind::issue, ProtocolStatus::finalized,
                DateTime::local(2026, 3, 3, 9, 0), DateTime::local(2026, 3, 15, 16, 0));
    openPage();
    ASSERT_TRUE(test::waitUntil([&] {
        return settled() && texts("attentionRegistration") == plates &&
               texts("attentionClient").first().startsWith("Przedsiębiorstwo");
    }));
    for (const QSize window : {QSize(1100, 680), QSize(1280, 800), QSize(1920, 1080)}) {
        SCOPED_TRACE(window.width());
        navigator->resize(window.width() - 216, window.height());
        test::deliverPosted();
        const auto registrations =
            page->findChildren<views::ElidedLabel*>(QStringLiteral("attentionRegistration"));
        ASSERT_EQ(registrations.size(), 2);
        for (views::ElidedLabel* registration : registrations) {
            EXPECT_FALSE(registration->isElided()) << registration->text().toStdString();
        }
        bool nameShortened = false;
        for (auto* client :
             page->findChildren<views::ElidedLabel*>(QStringLiteral("attentionClient"))) {
            nameShortened = nameShortened || client->isElided();
        }
        if (window.width() <= 1280) {
            EXPECT_TRUE(nameShortened);  // the case this is about
        }
        test::expectNoTextCut(child("attentionPanel"), "attention");
        shot(QStringLiteral("dashboard-attention-%1").arg(window.width()));
    }
}

TEST_F(DashboardPageTest, NarrowAndWideLayouts)
{
    useRecordingEntrances();
    seed();
    openPage(1400);
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    auto* columns = child<shell::ResponsiveGrid>("dashboardColumns");
    auto* quick = child<shell::ResponsiveGrid>("quickActionsGrid");
    EXPECT_EQ(columns->columns(), 2);
    EXPECT_EQ(quick->columns(), 4);
    navigator->resize(740, 800);
    ASSERT_TRUE(test::waitUntil([&] { return columns->columns() == 1; }));
    EXPECT_EQ(quick->columns(), 2);
    // Threshold widths are tested directly: exactly 760 is wide.
    columns->resize(760, columns->height());
    EXPECT_EQ(columns->columns(), 2);
    columns->resize(759, columns->height());
    EXPECT_EQ(columns->columns(), 1);
}

// The real protocol screens: "Przyjmij zwrot" shows the picker, whose line
// starts the return wizard on top of it; leaving the wizard comes back to it.
TEST_F(DashboardPageTest, ReturnPickerOpensTheReturnWizardOnTopOfItself)
{
    services->setEntrances(std::make_unique<protocols::ProtocolScreens>(*services),
                           std::make_unique<fleet::FleetScreens>(*services));
    seed();
    openPage();
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    click("headerReturn");
    protocols::ReturnVehiclePickerDialog* picker = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        picker = navigator->findChild<protocols::ReturnVehiclePickerDialog*>();
        return picker && picker->findChildren<QWidget*>("openHandoverPlate").size() == 2;
    }));
    EXPECT_EQ(navigator->depth(), 1);
    QTest::mouseClick(picker->findChildren<QPushButton*>("openHandoverReturn").at(0),
                      Qt::LeftButton);
    protocols::ProtocolWizard* wizard = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        wizard = navigator->findChild<protocols::ProtocolWizard*>();
        return wizard && wizard->state().step() == 1;
    }));
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(wizard->state().issue()->id(), "p1");
    EXPECT_EQ(navigator->findChild<protocols::ReturnVehiclePickerDialog*>(), picker);
    click("wizardBack");
    ASSERT_TRUE(test::waitUntil([&] { return navigator->depth() == 1; }));
    click("returnPickerClose");
    ASSERT_TRUE(test::waitUntil([&] { return navigator->depth() == 0; }));
}

TEST_F(DashboardPageTest, CrossingMidnightShowsTheNewDayAndAReturnNowOverdue)
{
    useRecordingEntrances();
    clock->set(DateTime::local(2026, 3, 14, 23, 59, 40));
    addVehicle("v1", "WX 1001A");
    addClient("c1", "Anna Nowak");
    addProtocol("p1", "v1", "c1", ProtocolKind::issue, ProtocolStatus::finalized,
                DateTime::local(2026, 3, 12, 9, 0), DateTime::local(2026, 3, 15, 0, 0));
    openPage();
    ASSERT_TRUE(test::waitUntil([&] { return settled() && child("attentionBadge"); }));
    EXPECT_EQ(text("dashboardGreeting"), "Dobry wieczór · sobota, 14 marca");
    EXPECT_EQ(texts("attentionBadge"), QStringList({"Wkrótce"}));
    // The next minute boundary is 20 seconds away on the page's clock. The
    // interval is what the timer was armed with; its remaining time also
    // shrinks with the real time the wait above took on a loaded machine.
    ASSERT_TRUE(page->minuteTimer()->isActive());
    EXPECT_NEAR(page->minuteTimer()->interval(), 20000, 1000);
    EXPECT_LE(page->minuteTimer()->remainingTime(), 20000 + 1000);

    clock->set(DateTime::local(2026, 3, 15, 0, 0, 1));
    test::fireNow(page->minuteTimer());
    ASSERT_TRUE(test::waitUntil([&] {
        return text("dashboardGreeting") == "Nocna zmiana · niedziela, 15 marca";
    })) << text("dashboardGreeting").toStdString();
    ASSERT_TRUE(test::waitUntil([&] {
        return texts("attentionBadge") == QStringList{"Po terminie"};
    })) << texts("attentionBadge").join(',').toStdString();
    // Armed again for the minute after.
    EXPECT_TRUE(page->minuteTimer()->isActive());

    // A minute in which nothing the page shows changes rebuilds nothing.
    QWidget* before = child("attentionBadge");
    clock->set(DateTime::local(2026, 3, 15, 0, 1, 0));
    test::fireNow(page->minuteTimer());
    QTest::qWait(50);  // a rebuild the minute set off would be done by now
    EXPECT_EQ(child("attentionBadge"), before);
}

// A return opened for the overdue handover changes the fleet tiles' figures
// and the attention list; the tiles keep their widgets with new texts, and
// the attention items of the entries still listed stay the same widgets.
TEST_F(DashboardPageTest, AChangeOfOneProtocolKeepsTheWidgetsOfWhatStillShows)
{
    useRecordingEntrances();
    seed();
    openPage();
    ASSERT_TRUE(test::waitUntil(
        [&] { return settled() && texts("attentionRegistration").contains("WX 4004D"); }));
    const QList<QWidget*> tileValues = page->findChildren<QWidget*>("fleetTileValue");
    ASSERT_EQ(tileValues.size(), 4);
    const QList<QWidget*> items = page->findChildren<QWidget*>("attentionItem");
    ASSERT_EQ(items.size(), 3);
    ASSERT_EQ(texts("fleetTileValue"), QStringList({"1", "2", "2", "1"}));

    await(services->protocols.createReturnDraft(QStringLiteral("p1")));
    // The car of p1 is back: two free, one out, one return pending, none overdue.
    ASSERT_TRUE(test::waitUntil([&] {
        return texts("fleetTileValue") == QStringList({"2", "1", "1", "0"});
    })) << texts("fleetTileValue").join(',').toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return !texts("attentionBadge").contains("Po terminie"); }))
        << texts("attentionBadge").join(',').toStdString();
    EXPECT_EQ(texts("fleetTileCaption"),
              QStringList({"Gotowe do wydania", "Aktualnie u klientów", "Najpilniej: zwrot jutro",
                           "Brak przetrzymanych aut"}));
    EXPECT_EQ(page->findChildren<QWidget*>("fleetTileValue"), tileValues);

    const QList<QWidget*> after = page->findChildren<QWidget*>("attentionItem");
    EXPECT_EQ(texts("attentionBadge"),
              QStringList({"Wkrótce", "Wymaga działania", "Wymaga działania"}));
    ASSERT_EQ(after.size(), 3);
    // p2 (tomorrow) and the draft p5 were listed before; the new draft is new.
    EXPECT_TRUE(items.contains(after[0]));
    EXPECT_EQ(std::count_if(after.begin(), after.end(),
                            [&](QWidget* item) { return items.contains(item); }),
              2);
    EXPECT_EQ(child<views::SectionHeader>("attentionHeader")->descriptionLabel()->text(),
              "1 zwrot wkrótce · 2 szkice");
    test::expectNothingClipped(page);
}
