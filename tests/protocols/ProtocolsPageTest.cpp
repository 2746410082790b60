#include "fleet/ui/FleetScreens.h"
#include "protocols/ui/ProtocolScreens.h"
#include "protocols/ui/ProtocolTile.h"
#include "protocols/ui/ProtocolsPage.h"
#include "services/ProtocolParties.h"
#include "store/records/Companions.h"
#include "store/sql/RowWriter.h"
#include "support/FakeEntrances.h"
#include "support/PageFixture.h"
#include "views/widgets/SearchField.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace welmora;
using store::DateTime;
using store::ProtocolKind;
using store::ProtocolsFilter;
using store::ProtocolStatus;
using test::await;
using test::waitUntil;

namespace {

class ProtocolsPageTest : public test::PageFixture {
protected:
    test::RecordingProtocolEntrances* entrances = nullptr;

    ProtocolsPageTest()
    {
        auto recorder = std::make_unique<test::RecordingProtocolEntrances>();
        entrances = recorder.get();
        services->setEntrances(std::move(recorder),
                               std::make_unique<fleet::FleetScreens>(*services));
        const DateTime t = clock->now();
        await(store::insertRow(*db, store::ClientsCompanion::insert("c1", t, t, "Anna Nowak")));
        await(store::insertRow(*db, store::ClientsCompanion::insert("c2", t, t, "Jan Kowalski")));
        await(store::insertRow(*db, store::VehiclesCompanion::insert("v1", t, t, "WX 12345")));
    }

    // Protocols are listed newest first; `minutes` after 9:00 local on 2 March.
    void addProtocol(const QString& id, ProtocolKind kind, ProtocolStatus status,
                     const QString& number, int minutes, const QString& client = "c1")
    {
        const DateTime created = DateTime::local(2026, 3, 2, 9, minutes);
        auto row =
            store::ProtocolsCompanion::insert(id, created, created, "v1", client, kind, number);
        row.setStatus(status);
        if (status == ProtocolStatus::finalized) {
            row.setFinalizedAt(DateTime::local(2026, 3, 3, 16, minutes));
        }
        await(store::insertRow(*db, row));
    }

    void addFour()
    {
        addProtocol("w1", ProtocolKind::issue, ProtocolStatus::finalized, "WYD/2026/0001-0A1B2C3D",
                    1);
        addProtocol("z1", ProtocolKind::return_, ProtocolStatus::draft, "ZWR/2026/0001-0A1B2C3D",
                    2);
        addProtocol("w2", ProtocolKind::issue, ProtocolStatus::draft, "WYD/2026/0002-0A1B2C3D", 3,
                    "c2");
        addProtocol("w0", ProtocolKind::issue, ProtocolStatus::finalized, "WYD/2025/0007-0A1B2C3D",
                    0);
    }

    protocols::ProtocolsPage* page()
    {
        auto* p = host(new protocols::ProtocolsPage(*services));
        EXPECT_TRUE(
            waitUntil([&] { return shownTiles().size() > 0 || visible("protocolsEmpty"); }));
        return p;
    }

    bool visible(const QString& name) const
    {
        QWidget* w = navigator->findChild<QWidget*>(name);
        return w && w->isVisibleTo(navigator.get());
    }

    QList<protocols::ProtocolTile*> shownTiles() const
    {
        QList<protocols::ProtocolTile*> tiles;
        for (auto* tile : navigator->findChildren<protocols::ProtocolTile*>()) {
            if (tile->isVisibleTo(navigator.get())) {
                tiles << tile;
            }
        }
        return tiles;
    }

    QStringList shownIds() const
    {
        QStringList ids;
        for (auto* tile : shownTiles()) {
            ids << tile->protocol().id();
        }
        return ids;
    }

    bool partiesArrived() const
    {
        for (auto* tile : shownTiles()) {
            if (tile->detailText().startsWith(QStringLiteral("…"))) {
                return false;
            }
        }
        return true;
    }

    void search(const QString& text)
    {
        auto* edit = find<views::SearchField>("protocolsSearch")->lineEdit();
        edit->clear();
        QTest::keyClicks(edit, text);
    }
};

TEST_F(ProtocolsPageTest, WithNoProtocolsOnlyTheFirstEmptyStateIsShown)
{
    page();
    EXPECT_TRUE(visible("protocolsEmpty"));
    EXPECT_FALSE(visible("protocolsToolbar"));
    EXPECT_FALSE(visible("protocolsList"));
    shot("protocols-page-empty");
    click("issueFirstButton");
    click("issueButton");
    EXPECT_EQ(entrances->calls, (QStringList{"issue", "issue"}));

    // The first protocol arrives with the stream: the list replaces the state.
    addProtocol("w1", ProtocolKind::issue, ProtocolStatus::draft, "WYD/2026/0001-0A1B2C3D", 1);
    ASSERT_TRUE(waitUntil([&] { return shownIds() == QStringList{"w1"}; }));
    EXPECT_FALSE(visible("protocolsEmpty"));
    EXPECT_TRUE(visible("protocolsToolbar"));
}

TEST_F(ProtocolsPageTest, FilterAndSearchTogether)
{
    addFour();
    protocols::ProtocolsPage* p = page();
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 4 && partiesArrived(); }));
    EXPECT_EQ(shownIds(), (QStringList{"w2", "z1", "w1", "w0"}));
    QTest::qWait(700);  // the tiles have faded in
    shot("protocols-page");

    struct Case {
        const char* segment;
        QString search;
        QStringList shown;
    };
    const Case cases[] = {
        {"filter_issues", "", {"w2", "w1", "w0"}},
        {"filter_drafts", "", {"w2", "z1"}},
        {"filter_returns", "", {"z1"}},
        {"filter_all", "  wyd/2026 ", {"w2", "w1"}},
        {"filter_drafts", "  wyd/2026 ", {"w2"}},
        {"filter_returns", "wyd", {}},
        {"filter_all", "Anna", {}},
        {"filter_all", "", {"w2", "z1", "w1", "w0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.segment) + " '" + c.search.toStdString() + "'");
        click(c.segment);
        search(c.search);
        EXPECT_TRUE(waitUntil([&] { return shownIds() == c.shown; }, 3000))
            << shownIds().join(',').toStdString();
        EXPECT_EQ(visible("protocolsNoResults"), c.shown.isEmpty());
        EXPECT_EQ(p->searchText(), c.search);
        // Exactly one segment is selected, the chosen one.
        int checked = 0;
        for (auto* segment : navigator->findChildren<QPushButton*>()) {
            if (segment->objectName().startsWith("filter_") && segment->isChecked()) {
                ++checked;
                EXPECT_EQ(segment->objectName(), c.segment);
            }
        }
        EXPECT_EQ(checked, 1);
    }
    click("filter_returns");
    search("wyd");
    shot("protocols-page-no-results");
}

TEST_F(ProtocolsPageTest, ALongListBuildsItsTilesABatchAtATimeAsItIsScrolled)
{
    // One batch and a half; minutes keep them in order, newest (p59) first.
    const int count = int(protocols::ProtocolsPage::kTileBatch) + 20;
    for (int i = 0; i < count; ++i) {
        addProtocol(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), ProtocolKind::issue,
                    i % 2 ? ProtocolStatus::draft : ProtocolStatus::finalized,
                    QStringLiteral("WYD/2026/%1-0A1B2C3D").arg(i + 1, 4, 10, QLatin1Char('0')), i);
    }
    protocols::ProtocolsPage* p = page();
    ASSERT_EQ(p->shownProtocols().size(), size_t(count));
    EXPECT_EQ(p->builtTiles(), protocols::ProtocolsPage::kTileBatch);
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == qsizetype(p->builtTiles()); }));
    EXPECT_EQ(shownIds().first(), "p59");

    // Scrolled to the end: the rest follows, in order.
    QScrollBar* bar = find<QScrollArea>("protocolsScroll")->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] { return p->builtTiles() == size_t(count); }));
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == count; }));
    EXPECT_EQ(shownIds().last(), "p00");

    // A change of the data keeps what was scrolled to; a new filter starts again at the top.
    addProtocol("p99", ProtocolKind::issue, ProtocolStatus::draft, "WYD/2026/0099-0A1B2C3D", 59);
    ASSERT_TRUE(waitUntil([&] { return p->shownProtocols().size() == size_t(count + 1); }));
    EXPECT_EQ(p->builtTiles(), size_t(count + 1));
    click("filter_issues");
    ASSERT_TRUE(waitUntil([&] { return p->filter() == store::ProtocolsFilter::issues; }));
    EXPECT_EQ(p->shownProtocols().size(), size_t(count + 1));
    EXPECT_EQ(p->builtTiles(), protocols::ProtocolsPage::kTileBatch);
}

TEST_F(ProtocolsPageTest, AFilterRequestSelectsItsSegmentAndIsCleared)
{
    addFour();
    protocols::ProtocolsPage* p = page();
    search("wyd");
    services->protocolsFilterRequest.set(ProtocolsFilter::drafts);
    EXPECT_EQ(services->protocolsFilterRequest.value(), std::nullopt);
    EXPECT_EQ(p->filter(), ProtocolsFilter::drafts);
    EXPECT_TRUE(find<QPushButton>("filter_drafts")->isChecked());
    EXPECT_FALSE(find<QPushButton>("filter_all")->isChecked());
    EXPECT_EQ(p->searchText(), "wyd");
    EXPECT_TRUE(waitUntil([&] { return shownIds() == QStringList{"w2"}; }));

    services->protocolsFilterRequest.set(ProtocolsFilter::all);
    EXPECT_EQ(services->protocolsFilterRequest.value(), std::nullopt);
    EXPECT_EQ(p->filter(), ProtocolsFilter::all);
}

// The main window builds this page after its first frame or when it is asked
// for, so a request can be made before the page exists.
TEST_F(ProtocolsPageTest, AFilterRequestMadeBeforeThePageExistsIsTakenWhenItIsBuilt)
{
    addFour();
    services->protocolsFilterRequest.set(ProtocolsFilter::returns);
    protocols::ProtocolsPage* p = page();
    EXPECT_EQ(services->protocolsFilterRequest.value(), std::nullopt);
    EXPECT_EQ(p->filter(), ProtocolsFilter::returns);
    EXPECT_TRUE(find<QPushButton>("filter_returns")->isChecked());
    EXPECT_FALSE(find<QPushButton>("filter_all")->isChecked());
    EXPECT_TRUE(waitUntil([&] { return shownIds() == QStringList{"z1"}; }));
}

TEST_F(ProtocolsPageTest, TilesShowThePartiesAndTheRightTimeAndOpenTheDetails)
{
    addFour();
    page();
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 4 && partiesArrived(); }));
    QStringList lines;
    QStringList plates;
    for (auto* tile : shownTiles()) {
        lines << tile->detailText();
        plates << tile->plateText();
    }
    // A closed protocol shows its closing time, a draft its creation time.
    EXPECT_EQ(lines,
              (QStringList{"Jan Kowalski  ·  02.03.2026 09:03", "Anna Nowak  ·  02.03.2026 09:02",
                           "Anna Nowak  ·  03.03.2026 16:01", "Anna Nowak  ·  03.03.2026 16:00"}));
    EXPECT_EQ(plates, (QStringList{"WX 12345", "WX 12345", "WX 12345", "WX 12345"}));

    QTest::mouseClick(shownTiles().at(2)->findChild<QWidget*>("protocolTileCard"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return entrances->calls.contains("details w1"); }));
}

TEST_F(ProtocolsPageTest, TilesOfOneProtocolShareOneFetchUntilAPartyChanges)
{
    addFour();
    protocols::ProtocolsPage* p = page();
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 4 && partiesArrived(); }));
    // Let the first lists of clients and vehicles arrive.
    QTest::qWait(100);
    const int started = p->parties().started();
    EXPECT_EQ(started, 4);
    click("filter_drafts");
    click("filter_all");
    search("WYD");
    search("");
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 4 && partiesArrived(); }));
    EXPECT_EQ(p->parties().started(), 4);

    // An erased client no longer shows its name in the tiles.
    const auto result = await(services->clients.erase("c2"));
    Q_UNUSED(result);
    ASSERT_TRUE(waitUntil([&] {
        return partiesArrived() && !shownTiles().isEmpty() &&
               !shownTiles().front()->detailText().startsWith("Jan Kowalski");
    })) << shownTiles().front()->detailText().toStdString();
    EXPECT_GT(p->parties().started(), 4);
}

TEST_F(ProtocolsPageTest, AFailedPartiesFetchShowsADashAndTheTileStillOpens)
{
    addProtocol("w9", ProtocolKind::issue, ProtocolStatus::draft, "WYD/2026/0009-0A1B2C3D", 1);
    // A client row that cannot be found: the fetch fails.
    execute("PRAGMA foreign_keys = OFF");
    execute("UPDATE protocols SET client_id = 'gone'");
    page();
    ASSERT_TRUE(waitUntil([&] { return partiesArrived() && !shownTiles().isEmpty(); }));
    EXPECT_TRUE(shownTiles().front()->detailText().startsWith("—  ·  "))
        << shownTiles().front()->detailText().toStdString();
    QTest::mouseClick(shownTiles().front()->findChild<QWidget*>("protocolTileCard"),
                      Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return entrances->calls.contains("details w9"); }));
}

}  // namespace

namespace {

// The entrance that the client and vehicle cards use gives the same tile.
TEST_F(ProtocolsPageTest, TheEntranceMakesTheTileOverTheCallersParties)
{
    addProtocol("w1", ProtocolKind::issue, ProtocolStatus::finalized, "WYD/2026/0001-0A1B2C3D", 1);
    auto* box = host(new QWidget);
    services::ProtocolParties parties(services->protocols);
    protocols::ProtocolScreens screens(*services);
    const store::Protocol protocol = await(services->protocols.getById("w1"));
    auto* tile =
        qobject_cast<protocols::ProtocolTile*>(screens.createProtocolTile(protocol, parties, box));
    ASSERT_TRUE(tile);
    tile->show();
    ASSERT_TRUE(waitUntil([&] { return tile->detailText().startsWith("Anna Nowak"); }));
    EXPECT_EQ(tile->plateText(), "WX 12345");
    EXPECT_EQ(parties.started(), 1);
    QTest::mouseClick(tile->findChild<QWidget*>("protocolTileCard"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return entrances->calls.contains("details w1"); }));
}

}  // namespace
