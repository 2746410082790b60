#include "fleet/core/ClientRules.h"
#include "fleet/ui/ClientDetailsScreen.h"
#include "fleet/ui/ClientsPage.h"
#include "fleet/ui/FleetScreens.h"
#include "protocols/ui/ProtocolListModel.h"
#include "protocols/ui/ProtocolListView.h"
#include "protocols/ui/ProtocolScreens.h"
#include "protocols/ui/ProtocolTile.h"
#include "store/records/Companions.h"
#include "store/sql/RowWriter.h"
#include "support/FakeEntrances.h"
#include "support/PageFixture.h"
#include "support/RecordFactory.h"
#include "views/async/Spawn.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/EmptyState.h"
#include "views/widgets/SearchField.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace welmora;
using store::ProtocolKind;
using store::ProtocolStatus;
using test::await;
using test::waitUntil;

namespace {

store::Client clientRecord(const QString& name, std::optional<QString> phone,
                           std::optional<QString> email, std::optional<QString> document = {})
{
    const store::DateTime t = store::DateTime::utcTime(2026, 3, 1);
    auto row = store::ClientsCompanion::insert("c", t, t, name);
    row.setPhone(phone).setEmail(email).setIdDocumentNumber(document);
    return test::recordOf<store::Client>(row);
}

class ClientScreensTest : public test::PageFixture {
protected:
    test::RecordingProtocolEntrances* protocolScreens = nullptr;

    ClientScreensTest()
    {
        auto recorder = std::make_unique<test::RecordingProtocolEntrances>();
        protocolScreens = recorder.get();
        services->setEntrances(std::move(recorder),
                               std::make_unique<fleet::FleetScreens>(*services));
        const auto t = clock->now();
        await(store::insertRow(*db, store::VehiclesCompanion::insert("v1", t, t, "WX 1")));
    }

    void addClient(const QString& id, const QString& name, std::optional<QString> phone = {},
                   std::optional<QString> email = {}, std::optional<QString> document = {})
    {
        clock->advanceSecs(60);
        const auto t = clock->now();
        auto row = store::ClientsCompanion::insert(id, t, t, name);
        row.setPhone(phone).setEmail(email).setIdDocumentNumber(document);
        await(store::insertRow(*db, row));
    }

    void addProtocol(const QString& id, ProtocolKind kind, ProtocolStatus status,
                     std::optional<QString> related = {}, const QString& client = "c1")
    {
        clock->advanceSecs(60);
        const auto t = clock->now();
        auto row = store::ProtocolsCompanion::insert(id, t, t, "v1", client, kind, "NR/" + id);
        row.setStatus(status);
        if (status == ProtocolStatus::finalized) {
            row.setFinalizedAt(t);
        }
        if (related) {
            row.setRelatedProtocolId(*related);
        }
        await(store::insertRow(*db, row));
    }

    template <class T = QWidget>
    T* shown(const QString& name) const
    {
        for (T* w : navigator->findChildren<T*>(name)) {
            if (w->isVisibleTo(navigator.get())) {
                return w;
            }
        }
        return nullptr;
    }

    void press(const QString& name)
    {
        auto* button = shown<QAbstractButton>(name);
        ASSERT_TRUE(button) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // A navigator with a page under the details, so that closing them shows.
    void openDetails(const QString& id)
    {
        auto* base = host(new QWidget);
        views::spawn(base, fleet::ClientDetailsScreen::open(base, *services, id));
        ASSERT_TRUE(waitUntil([&] {
            return shown("clientContactCard") && (shown("historyEmpty") || shown("historyList"));
        }));
    }

    QString dialogText() const { return shown<QLabel>("erasureText")->text(); }
};

}  // namespace

TEST(ClientRules, SearchContactLineAndErasureWording)
{
    const store::Client full = clientRecord("Jan Kowalski", QString("600 100 200"),
                                            QString("Jan.K@Poczta.pl"), QString("ABC123"));
    const struct {
        const char* query;
        bool match;
    } searches[] = {
        {"kowal", true},     {"jan k", true},   {"100 2", true},
        {"poczta.pl", true}, {"abc123", false}, {"nowak", false},
    };
    for (const auto& s : searches) {
        EXPECT_EQ(fleet::matchesClientSearch(full, s.query), s.match) << s.query;
    }
    EXPECT_EQ(fleet::clientContactLine(full), "600 100 200  ·  Jan.K@Poczta.pl");
    EXPECT_EQ(fleet::clientContactLine(clientRecord("A", QString("600"), {})), "600");
    EXPECT_EQ(fleet::clientContactLine(clientRecord("A", {}, QString(""))), "");

    const QStringList out = fleet::erasureParagraphs(true, true);
    ASSERT_EQ(out.size(), 2);
    EXPECT_TRUE(out[0].startsWith("UWAGA: ten klient ma obecnie Wasze auto zastępcze"));
    EXPECT_TRUE(
        out[1].endsWith("Zamknięte protokoły pozostaną jako dowód zdarzenia — ich "
                        "dokumenty PDF i podpis klienta zachowują dane osobowe."));
    EXPECT_FALSE(out[1].contains("bez możliwości ustalenia"));
    EXPECT_EQ(fleet::erasureParagraphs(false, false),
              QStringList{"Ten klient nie ma żadnych protokołów — rekord zostanie usunięty "
                          "CAŁKOWICIE i nieodwracalnie."});
}

TEST_F(ClientScreensTest, ACarStillOutShowsItsPillReturnAndWarning)
{
    addClient("c1", "Jan Kowalski", QString("600 100 200"), std::nullopt, QString("ABC123"));
    addProtocol("h1", ProtocolKind::issue, ProtocolStatus::finalized);
    openDetails("c1");
    ASSERT_TRUE(waitUntil([&] { return shown("carOutPill") != nullptr; }));
    EXPECT_TRUE(shown<QPushButton>("returnButton"));
    shot("client-details");
    press("returnButton");
    ASSERT_TRUE(waitUntil([&] { return !protocolScreens->calls.isEmpty(); }));
    EXPECT_EQ(protocolScreens->calls, QStringList{"return h1"});

    ASSERT_TRUE(waitUntil([&] { return shown("eraseButton") != nullptr; }));
    press("eraseButton");
    ASSERT_TRUE(waitUntil([&] { return shown("erasureDialog") != nullptr; }));
    EXPECT_FALSE(shown("eraseButton")) << "no actions while the dialog runs";
    EXPECT_TRUE(dialogText().startsWith("UWAGA:"));
    EXPECT_TRUE(dialogText().contains("NIEODWRACALNIE nadpisane"));
    shot("client-erasure-dialog");
    press("cancelButton");
    ASSERT_TRUE(waitUntil([&] { return shown("eraseButton") != nullptr; }));
    EXPECT_EQ(rows("SELECT full_name FROM clients WHERE id = 'c1'"), QStringList{"Jan Kowalski"});

    // Dismissed by Escape: nothing either.
    press("eraseButton");
    ASSERT_TRUE(waitUntil([&] { return shown("erasureDialog") != nullptr; }));
    QTest::keyClick(shown("erasureDialog"), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown("eraseButton") != nullptr; }));
    EXPECT_EQ(rows("SELECT full_name FROM clients WHERE id = 'c1'"), QStringList{"Jan Kowalski"});

    // A return draft ends the open state, although the car is not back yet.
    addProtocol("r1", ProtocolKind::return_, ProtocolStatus::draft, QString("h1"));
    ASSERT_TRUE(waitUntil([&] { return !shown("carOutPill"); }));
    EXPECT_FALSE(shown("returnButton"));

    // The header built anew shows its buttons a turn after the old ones went.
    ASSERT_TRUE(waitUntil([&] { return shown("eraseButton") != nullptr; }));
    press("eraseButton");
    ASSERT_TRUE(waitUntil([&] { return shown("erasureDialog") != nullptr; }));
    EXPECT_FALSE(dialogText().startsWith("UWAGA:"));
    press("confirmErasure");
    ASSERT_TRUE(waitUntil([&] { return !shown("clientDetailsScreen"); }));
    EXPECT_EQ(rows("SELECT full_name, phone IS NULL, is_deleted FROM clients WHERE id = 'c1'"),
              QStringList{"Dane usunięte (RODO)|1|1"});
    EXPECT_EQ(rows("SELECT count(*) FROM protocols"), QStringList{"2"});
}

TEST_F(ClientScreensTest, AClientWithoutProtocolsIsDeletedOutright)
{
    addClient("c1", "Anna Nowak");
    openDetails("c1");
    press("eraseButton");
    ASSERT_TRUE(waitUntil([&] { return shown("erasureDialog") != nullptr; }));
    EXPECT_TRUE(dialogText().contains("CAŁKOWICIE"));
    press("confirmErasure");
    ASSERT_TRUE(waitUntil([&] { return !shown("clientDetailsScreen"); }));
    EXPECT_EQ(rows("SELECT count(*) FROM clients"), QStringList{"0"});
}

TEST_F(ClientScreensTest, AReservationMakesTheDialogAnnounceTheOverwriting)
{
    // The repository keeps a client that a reservation names; the dialog says so.
    addClient("c1", "Anna Nowak");
    const auto start = clock->now().toLocal().addDays(2);
    await(services->reservations.create("v1", store::ReservationKind::reservation, start,
                                        std::nullopt, "Anna Nowak", QString("c1")));
    openDetails("c1");
    press("eraseButton");
    ASSERT_TRUE(waitUntil([&] { return shown("erasureDialog") != nullptr; }));
    EXPECT_TRUE(dialogText().contains("NIEODWRACALNIE nadpisane"));
    press("confirmErasure");
    ASSERT_TRUE(waitUntil([&] { return !shown("clientDetailsScreen"); }));
    EXPECT_EQ(rows("SELECT title FROM reservations"), QStringList{"Rezerwacja"});
}

TEST_F(ClientScreensTest, ClientsPageListsSearchesAndExplainsAnEmptyResult)
{
    addClient("c1", "Jan Kowalski", QString("600 100 200"), QString("jan@poczta.pl"),
              QString("ABC123"));
    addClient("c2", "Anna Nowak");
    addClient("c3", "Ewa Zielińska", QString("501 222 333"));
    host(new fleet::ClientsPage(*services));
    ASSERT_TRUE(
        waitUntil([&] { return navigator->findChildren<QWidget*>("clientCard").size() == 3; }));
    QTest::qWait(400);
    QStringList names;
    QStringList lines;
    for (QWidget* card : navigator->findChildren<QWidget*>("clientCard")) {
        names << card->findChild<views::ElidedLabel*>("clientName")->text();
        lines << card->findChild<views::ElidedLabel*>("contactLine")->text();
    }
    EXPECT_EQ(names, (QStringList{"Ewa Zielińska", "Anna Nowak", "Jan Kowalski"}));
    EXPECT_EQ(lines, (QStringList{"501 222 333", "Brak danych kontaktowych",
                                  "600 100 200  ·  jan@poczta.pl"}));
    shot("clients-page");

    QLineEdit* search = shown<views::SearchField>("clientSearch")->lineEdit();
    QTest::keyClicks(search, " ZIEL ");
    QTest::qWait(80);
    EXPECT_EQ(navigator->findChildren<QWidget*>("clientCard").size(), 1);
    search->setText(" abc123 ");
    QTest::qWait(80);
    ASSERT_TRUE(shown<views::EmptyState>("noResults"));
    EXPECT_EQ(
        shown<views::EmptyState>("noResults")->messageLabel()->text(),
        "Żaden klient nie pasuje do \" abc123 \". Sprawdź pisownię lub wyczyść wyszukiwanie.");
    test::expectNothingClipped(shown("noResults"));
}

TEST_F(ClientScreensTest, ALongClientListBuildsItsCardsABatchAtATime)
{
    const int count = int(fleet::ClientsPage::kCardBatch) + 5;
    for (int i = 0; i < count; ++i) {
        addClient(QStringLiteral("c%1").arg(i), QStringLiteral("Klient %1").arg(i));
    }
    auto* page = host(new fleet::ClientsPage(*services));
    ASSERT_TRUE(waitUntil([&] { return page->shownClients().size() == size_t(count); }));
    EXPECT_EQ(page->builtCards(), fleet::ClientsPage::kCardBatch);

    QScrollBar* bar = page->findChild<QScrollArea*>()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] { return page->builtCards() == size_t(count); }));

    // A search starts from the top again, and so finds what was not built yet.
    QTest::keyClicks(shown<views::SearchField>("clientSearch")->lineEdit(), "Klient 1");
    ASSERT_TRUE(waitUntil([&] { return page->shownClients().size() == 11; }));  // 1, 10..19
    EXPECT_EQ(page->builtCards(), 11u);
}

TEST_F(ClientScreensTest, AnEmptyListOffersTheFirstClient)
{
    host(new fleet::ClientsPage(*services));
    ASSERT_TRUE(waitUntil([&] { return shown("clientsEmpty") != nullptr; }));
    EXPECT_FALSE(shown("clientSearch"));
    QCoreApplication::processEvents();
    test::expectNothingClipped(shown("clientsEmpty"));
    press("addFirstClient");
    ASSERT_TRUE(waitUntil([&] { return shown("clientFormDialog") != nullptr; }));
    QWidget* form = shown("clientFormDialog");
    auto* name = form->findChild<QLineEdit*>("clientName");
    QTest::keyClicks(name, QString(130, QLatin1Char('x')));
    EXPECT_EQ(name->text().size(), 120);
    name->setText("   ");
    press("clientFormSave");
    ASSERT_TRUE(
        waitUntil([&] { return form->findChild<QLabel*>("clientNameProblem")->isVisible(); }));
    EXPECT_EQ(form->findChild<QLabel*>("clientNameProblem")->text(),
              "Podaj imię i nazwisko klienta");
    name->setText("Piotr Wiśniewski");
    shot("client-form");
    press("clientFormSave");
    ASSERT_TRUE(waitUntil([&] { return shown("clientCard") != nullptr; }));
    EXPECT_EQ(rows("SELECT full_name, phone IS NULL, email IS NULL, id_document_number IS NULL, "
                   "notes IS NULL FROM clients"),
              QStringList{"Piotr Wiśniewski|1|1|1|1"});
}

namespace {

// With the real tiles: the history follows the client's protocols in place;
// the list and the contact card stay the widgets they were.
TEST_F(ClientScreensTest, TheHistoryFollowsTheProtocolsInPlace)
{
    services->setEntrances(std::make_unique<protocols::ProtocolScreens>(*services),
                           std::make_unique<fleet::FleetScreens>(*services));
    addClient("c1", "Jan Kowalski", QString("600 100 200"));
    addProtocol("h1", ProtocolKind::issue, ProtocolStatus::finalized);
    openDetails("c1");
    auto* list = qobject_cast<protocols::ProtocolListView*>(shown("historyList"));
    ASSERT_TRUE(list);
    QWidget* card = shown("clientContactCard");
    ASSERT_TRUE(waitUntil([&] { return list->listModel()->rowCount() == 1; }));

    addProtocol("h2", ProtocolKind::return_, ProtocolStatus::draft, QString("h1"));
    ASSERT_TRUE(waitUntil([&] { return list->listModel()->rowCount() == 2; }));
    EXPECT_EQ(shown("historyList"), list);
    EXPECT_EQ(shown("clientContactCard"), card);
    EXPECT_EQ(list->listModel()->protocolAt(0).id(), "h2");
    EXPECT_EQ(list->height(), 2 * protocols::ProtocolTileDelegate::rowHeight());
    QStringList titles;
    for (auto* label : navigator->findChildren<QLabel*>("sectionTitleText")) {
        titles << label->text();
    }
    EXPECT_TRUE(titles.contains("HISTORIA PROTOKOŁÓW (2)")) << titles.join('|').toStdString();
    ASSERT_TRUE(waitUntil([&] {
        return list->listModel()
            ->index(1)
            .data(protocols::ProtocolListModel::DetailRole)
            .toString()
            .startsWith("Jan Kowalski");
    }));
    QTest::qWait(700);  // the tiles have come in
    shot("client-details-history");
}

}  // namespace
