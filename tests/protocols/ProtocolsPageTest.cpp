/*
 * Drives the protocols page, and in the last test the bare protocol list, over a database seeded
 * with two clients and one vehicle. Rows written to the database reach the page through its
 * watches and end up in the list's model, which the tests read by role because the tiles are
 * painted, not built as widgets. That path is asynchronous, so a test waits for a state before it
 * checks details. Clicks and keys go the other way and end in the recorder's list of calls. Most
 * helpers find widgets by object name under the navigator, so the page has to be hosted before
 * they are used.
 */
#include "fleet/ui/FleetScreens.h"
#include "protocols/ui/ProtocolListModel.h"
#include "protocols/ui/ProtocolListView.h"
#include "protocols/ui/ProtocolScreens.h"
#include "protocols/ui/ProtocolTile.h"
#include "protocols/ui/ProtocolsPage.h"
#include "services/ProtocolParties.h"
#include "store/records/Companions.h"
#include "store/sql/RowWriter.h"
#include "support/FakeEntrances.h"
#include "support/PageFixture.h"
#include "support/Typing.h"
#include "views/widgets/SearchField.h"

#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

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
    // Not owned: the services hold the recorder once the constructor has handed it over.
    test::RecordingProtocolEntrances* entrances = nullptr;

    ProtocolsPageTest()
    {
        auto recorder = std::make_unique<test::RecordingProtocolEntrances>();
        // The pointer is taken before the move below, since the unique_ptr is empty afterwards and
        // get() would return null.
        entrances = recorder.get();
        services->setEntrances(std::move(recorder),
                               std::make_unique<fleet::FleetScreens>(*services));
        // The clients and the vehicle go in first because every protocol row refers to "v1" and to
        // a client, "c1" unless a test says otherwise.
        const DateTime t = clock->now();
        await(store::insertRow(*db, store::ClientsCompanion::insert("c1", t, t, "Anna Nowak")));
        await(store::insertRow(*db, store::ClientsCompanion::insert("c2", t, t, "Jan Kowalski")));
        await(store::insertRow(*db, store::VehiclesCompanion::insert("v1", t, t, "WX 12345")));
    }

    // Protocols are listed newest first; `minutes` after 9:00 local on 2 March.
    void addProtocol(const QString& id, ProtocolKind kind, ProtocolStatus status,
                     const QString& number, int minutes, const QString& client = "c1")
    {
        // Whole hours are carried over by hand: 299 minutes become 9 + 4 = 13 and 59, so 13:59,
        // and 400 become 15:40. The sum has to stay below 24 hours, which limits `minutes` to 899
        // here.
        const DateTime created = DateTime::local(2026, 3, 2, 9 + minutes / 60, minutes % 60);
        auto row =
            store::ProtocolsCompanion::insert(id, created, created, "v1", client, kind, number);
        row.setStatus(status);
        // The closing time lies on the next day and from 16:00 on, so it can't be mistaken for the
        // creation time: minute 1 is created on 2 March at 09:01 and closed on 3 March at 16:01. A
        // draft gets no closing time.
        if (status == ProtocolStatus::finalized) {
            row.setFinalizedAt(DateTime::local(2026, 3, 3, 16 + minutes / 60, minutes % 60));
        }
        await(store::insertRow(*db, row));
    }

    // Added in the order w1, z1, w2, w0 but listed as w2, z1, w1, w0 by their minutes 3, 2, 1, 0,
    // so insertion order can't pass for the right one. w0 alone has a number from 2025 and w2
    // alone belongs to "c2"; the search and party tests rely on both.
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

    // Returns once the first rows or the empty state are shown, so protocols meant for the first
    // list must be added before the call. The parties may still be on their way then; tests that
    // read them wait for partiesArrived() as well. A timeout is recorded as a failure, but the
    // page is returned all the same.
    protocols::ProtocolsPage* page()
    {
        auto* p = host(new protocols::ProtocolsPage(*services));
        EXPECT_TRUE(waitUntil([&] { return !shownIds().isEmpty() || visible("protocolsEmpty"); }));
        return p;
    }

    // Asks whether the widget is shown relative to the navigator, not whether it is on a screen. A
    // name that is not found counts as not visible.
    bool visible(const QString& name) const
    {
        QWidget* w = navigator->findChild<QWidget*>(name);
        return w && w->isVisibleTo(navigator.get());
    }

    // Null until a page with its list exists; shownIds() therefore asks visible() before it uses
    // the list.
    protocols::ProtocolListView* list() const
    {
        return navigator->findChild<protocols::ProtocolListView*>("protocolsScroll");
    }

    // What a row shows, read from the list's model (as its tile paints it).
    QString rowData(int row, int role) const
    {
        return list()->listModel()->index(row).data(role).toString();
    }

    // Empty whenever the list is hidden, even if its model still holds rows. Waiting for an empty
    // result thus waits for the list to make way for another state.
    QStringList shownIds() const
    {
        QStringList ids;
        if (!visible("protocolsScroll")) {
            return ids;
        }
        for (int row = 0; row < list()->listModel()->rowCount(); ++row) {
            ids << rowData(row, protocols::ProtocolListModel::IdRole);
        }
        return ids;
    }

    // Unlike shownIds() this reads the model whether or not the list is visible, so it needs a
    // hosted page.
    QStringList details() const
    {
        QStringList lines;
        for (int row = 0; row < list()->listModel()->rowCount(); ++row) {
            lines << rowData(row, protocols::ProtocolListModel::DetailRole);
        }
        return lines;
    }

    // A line that starts with "…" still waits for its parties, while the dash of a failed fetch
    // counts as arrived. With no rows the answer is true, so callers also check that there are
    // rows.
    bool partiesArrived() const
    {
        for (const QString& line : details()) {
            if (line.startsWith(QStringLiteral("…"))) {
                return false;
            }
        }
        return true;
    }

    // A write of the protocols table that its watches hear of.
    void changeProtocols(const QString& sql) const
    {
        const qint64 changed = await(db->execute(sql, {}, {QStringLiteral("protocols")}));
        Q_UNUSED(changed);
    }

    void clickTile(protocols::ProtocolListView* view, const QString& id) const
    {
        // The rectangle is in viewport coordinates and the click goes to the viewport, where a
        // scroll area gets its mouse events. The assertion leaves only this helper: the test goes
        // on and then fails on the missing call.
        const QRect tile = view->tileRect(id);
        ASSERT_FALSE(tile.isEmpty()) << id.toStdString();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, tile.center());
    }

    void search(const QString& text)
    {
        auto* edit = find<views::SearchField>("protocolsSearch")->lineEdit();
        // Typing adds to what the field holds, so the old text goes first. For an empty `text`
        // this clearing is the whole change.
        edit->clear();
        test::typeText(edit, text);
    }
};

TEST_F(ProtocolsPageTest, WithNoProtocolsOnlyTheFirstEmptyStateIsShown)
{
    page();
    EXPECT_TRUE(visible("protocolsEmpty"));
    EXPECT_FALSE(visible("protocolsToolbar"));
    EXPECT_FALSE(visible("protocolsScroll"));
    shot("protocols-page-empty");
    // The button of the empty state and the usual one lead to the same entrance, hence "issue"
    // twice.
    click("issueFirstButton");
    click("issueButton");
    EXPECT_EQ(entrances->calls, (QStringList{"issue", "issue"}));

    // The first protocol arrives with the stream: the list replaces the state.
    addProtocol("w1", ProtocolKind::issue, ProtocolStatus::draft, "WYD/2026/0001-0A1B2C3D", 1);
    // The ids are read only while the list is visible, so once this holds the switch has happened
    // and the checks below need no wait of their own.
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
    shot("protocols-page");

    struct Case {
        const char* segment;
        QString search;
        QStringList shown;
    };
    // The cases run in turn on one page, each starting from the filter and text the last one left.
    // Filter and search both have to match: drafts are w2 and z1, and "  wyd/2026 " keeps w2 only.
    // Case and outer spaces don't matter to the match. "Anna" finds nothing although three
    // protocols are hers, because client names are not searched.
    const Case cases[] = {
        {"filter_issues", "", {"w2", "w1", "w0"}},
        {"filter_drafts", "", {"w2", "z1"}},
        {"filter_returns", "", {"z1"}},
        {"filter_all", "  wyd/2026 ", {"w2", "w1"}},
        {"filter_drafts", "  wyd/2026 ", {"w2"}},
        {"filter_returns", "wyd", {}},
        {"filter_all", "Anna", {}},
        {"filter_all", "żółć ąęłń", {}},
        {"filter_all", "", {"w2", "z1", "w1", "w0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.segment) + " '" + c.search.toStdString() + "'");
        click(c.segment);
        search(c.search);
        EXPECT_TRUE(waitUntil([&] { return shownIds() == c.shown; }, 3000))
            << shownIds().join(',').toStdString();
        EXPECT_EQ(visible("protocolsNoResults"), c.shown.isEmpty());
        // The page keeps the text as typed: the spaces around "  wyd/2026 " are ignored in
        // matching but are still part of searchText().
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
    ASSERT_TRUE(waitUntil([&] { return visible("protocolsNoResults"); }));
    shot("protocols-page-no-results");
}

// Whether every line of an empty state's texts fits: the labels are as wide as
// their place at most and as tall as their wrapped text.
void expectTextsFit(QWidget* state)
{
    for (auto* label : state->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) {
            continue;
        }
        SCOPED_TRACE(label->text().toStdString());
        // Mapped to window coordinates, because a label can lie inside its parent and still stick
        // out of the window.
        const QRect inWindow(label->mapTo(label->window(), QPoint(0, 0)), label->size());
        EXPECT_TRUE(label->window()->rect().contains(inWindow));
        // heightForWidth() gives the height the wrapped text needs at the label's present width; a
        // lower label would cut off its last lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    }
}

TEST_F(ProtocolsPageTest, EmptyStatesWrapAndTheListFitsAtEveryWindowSize)
{
    page();
    // The 216 taken off each width is added back in the screenshot names, so the picture taken at
    // 884 is called 1100.
    const QSize sizes[] = {{1100 - 216, 680}, {1280 - 216, 800}, {1920 - 216, 1080}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(size.width());
        navigator->resize(size);
        test::deliverPosted();
        expectTextsFit(find<QWidget>("protocolsEmpty"));
        shot(QStringLiteral("protocols-page-empty-%1").arg(size.width() + 216));
    }
    addFour();
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 4 && partiesArrived(); }));
    search("nic takiego");
    ASSERT_TRUE(waitUntil([&] { return visible("protocolsNoResults"); }));
    for (const QSize& size : sizes) {
        SCOPED_TRACE(size.width());
        navigator->resize(size);
        test::deliverPosted();
        expectTextsFit(find<QWidget>("protocolsNoResults"));
        shot(QStringLiteral("protocols-page-no-results-%1").arg(size.width() + 216));
    }
    search("");
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 4; }));
    // The tiles' places are compared only after the entrance has ended, so that its motion can't
    // affect the result.
    ASSERT_TRUE(waitUntil([&] { return !list()->isEntering(); }));
    for (const QSize& size : sizes) {
        SCOPED_TRACE(size.width());
        navigator->resize(size);
        test::deliverPosted();
        // Every tile's card lies inside the list, the pills and chevron too.
        for (const QString& id : shownIds()) {
            EXPECT_TRUE(list()->viewport()->rect().contains(list()->tileRect(id)));
        }
        shot(QStringLiteral("protocols-page-%1").arg(size.width() + 216));
    }
}

// A long list costs its rows, not widgets: the parties are read for the tiles
// that came into sight, and a change of the data changes the rows that differ.
TEST_F(ProtocolsPageTest, ALongListReadsThePartiesOfWhatIsInSightAndChangesOnlyItsRows)
{
    const int count = 300;
    // The index is also the minute of creation, so p299 is the newest and stands in row 0, and
    // protocol n stands in row 299 - n. Padding with zeros keeps the ids the same length, p000 to
    // p299.
    for (int i = 0; i < count; ++i) {
        addProtocol(QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')), ProtocolKind::issue,
                    i % 2 ? ProtocolStatus::draft : ProtocolStatus::finalized,
                    QStringLiteral("WYD/2026/%1-0A1B2C3D").arg(i + 1, 4, 10, QLatin1Char('0')), i);
    }
    protocols::ProtocolsPage* p = page();
    ASSERT_EQ(p->shownProtocols().size(), size_t(count));
    EXPECT_EQ(p->shownProtocols().front().id(), "p299");
    protocols::ProtocolListView* view = list();
    // No child widget per tile: the rows are painted by the view.
    EXPECT_TRUE(view->findChildren<QWidget*>("protocolTile").isEmpty());
    // 800 px show about ten tiles; far fewer than 300 fetches are started.
    ASSERT_TRUE(waitUntil([&] { return p->parties().started() > 0; }));
    const int inSight = p->parties().started();
    EXPECT_LT(inSight, 30);

    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] { return p->parties().started() > inSight; }));
    // The jump to the end may fetch about one more screenful, but not the rows passed over. If 10
    // fetches had started before, fewer than 30 are allowed now.
    EXPECT_LT(p->parties().started(), 2 * inSight + 10);
    const QModelIndex last = view->listModel()->index(count - 1);
    EXPECT_TRUE(view->viewport()->rect().intersects(view->visualRect(last)));

    // The spies start after the first load and the scrolling, so they record what the three
    // changes below cause. A reset would satisfy the checks on content too, but would lose the
    // place scrolled to; that is why resets must stay at 0.
    QSignalSpy resets(view->listModel(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(view->listModel(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(view->listModel(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changes(view->listModel(), &QAbstractItemModel::dataChanged);
    const int scrolledTo = bar->value();

    // A new protocol: one row inserted at the top, the place scrolled to kept.
    addProtocol("p999", ProtocolKind::issue, ProtocolStatus::draft, "WYD/2026/0999-0A1B2C3D", 400);
    ASSERT_TRUE(waitUntil([&] { return p->shownProtocols().size() == size_t(count + 1); }));
    ASSERT_EQ(inserts.size(), 1);
    // The arguments of rowsInserted are parent, first and last; first and last both 0 mean a
    // single row at the top.
    EXPECT_EQ(inserts[0][1].toInt(), 0);
    EXPECT_EQ(inserts[0][2].toInt(), 0);

    // A changed protocol: dataChanged for its row only (besides the parties
    // that arrive for the rows in sight).
    changes.clear();
    changeProtocols(
        "UPDATE protocols SET document_number = 'WYD/2026/7777-0A1B2C3D' WHERE id = "
        "'p151'");
    // Looked up afresh because the insertion moved p151 down from row 148 to 149. The update
    // leaves the creation time alone, so the row keeps this place.
    const int row151 = view->listModel()->rowOf("p151");
    ASSERT_TRUE(
        waitUntil([&] { return rowData(row151, Qt::DisplayRole) == "WYD/2026/7777-0A1B2C3D"; }));
    int recordChanges = 0;
    for (const QList<QVariant>& change : changes) {
        // An empty list of roles means that everything in the row may have changed, which is how a
        // changed record shows up here. Signals that name their roles, as for arriving parties,
        // are passed over.
        if (change[2].value<QList<int>>().isEmpty()) {
            ++recordChanges;
            EXPECT_EQ(change[0].toModelIndex().row(), row151);
            EXPECT_EQ(change[1].toModelIndex().row(), row151);
        }
    }
    EXPECT_EQ(recordChanges, 1);

    // A deleted one: its row removed.
    changeProtocols("DELETE FROM protocols WHERE id = 'p011'");
    ASSERT_TRUE(waitUntil([&] { return removals.size() == 1; }));
    EXPECT_EQ(view->listModel()->rowOf("p011"), -1);
    EXPECT_EQ(resets.size(), 0);
    // One row came and one went, so the list is as long as before; the position may have slipped
    // back by one row at most.
    EXPECT_GE(bar->value(), scrolledTo - protocols::ProtocolTileDelegate::rowHeight());

    // A new filter is a new list from the top.
    click("filter_issues");
    ASSERT_TRUE(waitUntil([&] { return p->filter() == store::ProtocolsFilter::issues; }));
    EXPECT_EQ(bar->value(), 0);
}

namespace {

// The region a widget has painted since it was watched.
class PaintedRegion : public QObject {
public:
    // The union of all painted areas in the watched widget's own coordinates, so for a viewport it
    // compares directly with visualRect().
    QRegion region;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            region += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        // The base class returns false, so the event still reaches the widget and it paints as
        // usual.
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

// A record changed in sight repaints its own tile and nothing else: every row
// is as tall as the next, so nothing is laid out again (with 10,000 rows that
// would be most of a write's time on the window thread).
TEST_F(ProtocolsPageTest, AChangedRecordRepaintsItsTileAlone)
{
    for (int i = 0; i < 40; ++i) {
        addProtocol(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), ProtocolKind::issue,
                    ProtocolStatus::draft,
                    QStringLiteral("WYD/2026/%1-0A1B2C3D").arg(i + 1, 4, 10, QLatin1Char('0')), i);
    }
    page();
    protocols::ProtocolListView* view = list();
    ASSERT_TRUE(waitUntil([&] { return partiesArrived(); }));
    ASSERT_TRUE(waitUntil([&] { return !view->isEntering(); }));
    test::deliverPosted();  // the entrance's last repaint
    PaintedRegion painted;
    // Watched only after parties, entrance and posted repaints are done; any of them could paint
    // other rows and be taken for an effect of the update.
    view->viewport()->installEventFilter(&painted);
    // p39 and p38 are newer, so p37 is in row 2, near the top and in sight. A row out of sight
    // would cause no paint to wait for.
    const int row = view->listModel()->rowOf("p37");
    ASSERT_EQ(row, 2);

    changeProtocols(
        "UPDATE protocols SET document_number = 'WYD/2026/7777-0A1B2C3D' WHERE id = 'p37'");
    ASSERT_TRUE(
        waitUntil([&] { return rowData(row, Qt::DisplayRole) == "WYD/2026/7777-0A1B2C3D"; }));
    // The model holds the new number before the view repaints, so the paint needs a wait of its
    // own. It also makes sure that the region compared below is not left over from nothing having
    // been painted.
    ASSERT_TRUE(waitUntil([&] { return painted.paints > 0; }));
    // Paints of other rows would follow this one within a few turns.
    QTest::qWait(50);
    const QRect tile = view->visualRect(view->listModel()->index(row));
    EXPECT_TRUE(tile.contains(painted.region.boundingRect()))
        << "painted " << painted.region.boundingRect().y() << "+"
        << painted.region.boundingRect().height() << ", the tile " << tile.y() << "+"
        << tile.height();
    EXPECT_EQ(view->listModel()->rowOf("p37"), row);
}

TEST_F(ProtocolsPageTest, AFilterRequestSelectsItsSegmentAndIsCleared)
{
    addFour();
    protocols::ProtocolsPage* p = page();
    // Typed before the request to show that a request changes the filter and leaves the search
    // alone. Together they leave w2, since the other draft, z1, has a number starting with ZWR.
    search("wyd");
    services->protocolsFilterRequest.set(ProtocolsFilter::drafts);
    // Checked without a wait: the page takes the request and clears it while set() is still
    // running.
    EXPECT_EQ(services->protocolsFilterRequest.value(), std::nullopt);
    EXPECT_EQ(p->filter(), ProtocolsFilter::drafts);
    EXPECT_TRUE(find<QPushButton>("filter_drafts")->isChecked());
    EXPECT_FALSE(find<QPushButton>("filter_all")->isChecked());
    EXPECT_EQ(p->searchText(), "wyd");
    EXPECT_TRUE(waitUntil([&] { return shownIds() == QStringList{"w2"}; }));

    // A second request has to work just like the first, which the page has already cleared.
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
    // A closed protocol shows its closing time, a draft its creation time.
    EXPECT_EQ(details(),
              (QStringList{"Jan Kowalski  ·  02.03.2026 09:03", "Anna Nowak  ·  02.03.2026 09:02",
                           "Anna Nowak  ·  03.03.2026 16:01", "Anna Nowak  ·  03.03.2026 16:00"}));
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(rowData(row, protocols::ProtocolListModel::PlateRole), "WX 12345");
    }
    // A screen reader reads a tile as it shows: number, kind, plate, client, time, state.
    EXPECT_EQ(rowData(0, Qt::AccessibleTextRole),
              "WYD/2026/0002-0A1B2C3D, Wydanie, WX 12345, Jan Kowalski, 02.03.2026 09:03, Szkic");
    EXPECT_EQ(rowData(1, Qt::AccessibleTextRole),
              "ZWR/2026/0001-0A1B2C3D, Zwrot, WX 12345, Anna Nowak, 02.03.2026 09:02, Szkic");
    EXPECT_EQ(rowData(2, Qt::AccessibleTextRole),
              "WYD/2026/0001-0A1B2C3D, Wydanie, WX 12345, Anna Nowak, 03.03.2026 16:01, Zamknięty");

    clickTile(list(), "w1");
    EXPECT_TRUE(waitUntil([&] { return entrances->calls.contains("details w1"); }));

    // The keyboard: Tab into the list, Down to the next tile, Enter opens it.
    list()->setFocus(Qt::TabFocusReason);
    // Starts from a known row: Down then leads from row 0 to row 1, which is z1, the protocol
    // Enter has to open.
    list()->setCurrentIndex(list()->listModel()->index(0));
    QTest::keyClick(list(), Qt::Key_Down);
    EXPECT_EQ(list()->currentIndex().row(), 1);
    shot("protocols-page-keyboard");
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return entrances->calls.contains("details z1"); }));
}

TEST_F(ProtocolsPageTest, TilesOfOneProtocolShareOneFetchUntilAPartyChanges)
{
    addFour();
    protocols::ProtocolsPage* p = page();
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 4 && partiesArrived(); }));
    // Fetches that late lists of clients and vehicles would start have started by now.
    QTest::qWait(100);
    const int started = p->parties().started();
    // One fetch for each of the four protocols. Filtering and searching below hide tiles and bring
    // them back, and the count must stay at 4 because parties already read are used again.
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
    // w2, the protocol of "c2", is the newest and so the front line. The list must be known to
    // hold rows before front() is called, as partiesArrived() is also true for an empty one.
    ASSERT_TRUE(waitUntil([&] {
        return partiesArrived() && !details().isEmpty() &&
               !details().front().startsWith("Jan Kowalski");
    })) << details().join('|').toStdString();
    EXPECT_GT(p->parties().started(), 4);
}

TEST_F(ProtocolsPageTest, AFailedPartiesFetchShowsADashAndTheTileStillOpens)
{
    addProtocol("w9", ProtocolKind::issue, ProtocolStatus::draft, "WYD/2026/0009-0A1B2C3D", 1);
    // A client row that cannot be found: the fetch fails.
    execute("PRAGMA foreign_keys = OFF");
    execute("UPDATE protocols SET client_id = 'gone'");
    page();
    ASSERT_TRUE(waitUntil([&] { return partiesArrived() && !shownIds().isEmpty(); }));
    EXPECT_TRUE(details().front().startsWith("—  ·  ")) << details().front().toStdString();
    EXPECT_EQ(rowData(0, protocols::ProtocolListModel::PlateRole), "");
    // mid(6) drops the six characters "—  ·  " and leaves the time. The missing plate is left out
    // of the spoken text altogether, while the missing client is read as a dash.
    EXPECT_EQ(rowData(0, Qt::AccessibleTextRole),
              "WYD/2026/0009-0A1B2C3D, Wydanie, —, " + details().front().mid(6) + ", Szkic");
    clickTile(list(), "w9");
    EXPECT_TRUE(waitUntil([&] { return entrances->calls.contains("details w9"); }));
}

}  // namespace

namespace {

// The entrance that the client and vehicle cards use gives the same tiles.
TEST_F(ProtocolsPageTest, TheEntranceMakesTheListOverTheCallersParties)
{
    addProtocol("w1", ProtocolKind::issue, ProtocolStatus::finalized, "WYD/2026/0001-0A1B2C3D", 1);
    addProtocol("w2", ProtocolKind::issue, ProtocolStatus::draft, "WYD/2026/0002-0A1B2C3D", 2);
    auto* box = host(new QWidget);
    auto* column = new QVBoxLayout(box);
    // The caller provides the parties and the list fetches through them, so the count checked
    // below covers this list alone.
    services::ProtocolParties parties(services->protocols);
    protocols::ProtocolScreens screens(*services);
    services::ProtocolList* history = screens.createProtocolList(parties, box);
    auto* view = qobject_cast<protocols::ProtocolListView*>(history->widget());
    ASSERT_TRUE(view);
    column->addWidget(view);
    // The stretch takes the spare height of the box, so the view can keep to the height of its
    // rows.
    column->addStretch(1);
    // The order is the caller's, newest first, so row 1 below is w1, the protocol of Anna Nowak
    // that is clicked at the end.
    history->setProtocols(
        {await(services->protocols.getById("w2")), await(services->protocols.getById("w1"))});
    box->show();
    // As tall as its two tiles, no scroll bar of its own.
    ASSERT_TRUE(waitUntil(
        [&] { return view->height() == 2 * protocols::ProtocolTileDelegate::rowHeight(); }));
    EXPECT_FALSE(view->verticalScrollBar()->isVisible());
    ASSERT_TRUE(waitUntil([&] {
        return view->listModel()
            ->index(1)
            .data(protocols::ProtocolListModel::DetailRole)
            .toString()
            .startsWith("Anna Nowak");
    }));
    EXPECT_EQ(parties.started(), 2);
    shot("protocol-history-list");
    clickTile(view, "w1");
    EXPECT_TRUE(waitUntil([&] { return entrances->calls.contains("details w1"); }));
}

}  // namespace
