/*
 * Drives the window's protocol, vehicle, client and recent-protocol lists by key presses alone and
 * checks that selection, focus ring and accessible text agree at each stop. A register is seeded
 * into the store first, by a fixed rule, so the expected text of a line can be computed from its
 * protocol's number instead of being read from the screen. The tests open a page with Ctrl and a
 * digit, wait for its rows, and Tab to the list before using arrows, because the loads finish
 * asynchronously and keys go to whatever has the focus. What they open is then compared with the
 * id or number of the line it was opened from.
 */
#include "fleet/ui/ClientDetailsScreen.h"
#include "fleet/ui/VehicleDetailsScreen.h"
#include "protocols/ui/ProtocolDetailsScreen.h"
#include "protocols/ui/ProtocolListModel.h"
#include "protocols/ui/ProtocolListView.h"
#include "protocols/ui/ProtocolTile.h"
#include "services/AppServices.h"
#include "shell/HomeShell.h"
#include "shell/MainWindow.h"
#include "shell/dashboard/RecentProtocolsTable.h"
#include "store/schema/AppDatabase.h"
#include "support/KeyboardWindowFixture.h"
#include "support/Motion.h"
#include "support/Typing.h"
#include "support/WorkshopSeed.h"
#include "views/navigation/Navigator.h"
#include "views/navigation/Snackbar.h"
#include "views/theme/FocusRing.h"
#include "views/widgets/CardGridView.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace welmora;
using store::DateTime;

namespace {

// The lists of the window driven by keys alone, with what a screen reader
// would read of them: the list's focused item through QAccessible.
class ListKeyboardTest : public test::KeyboardWindowFixture {
protected:
    // The protocols are seeded as p0 up to p9999 and listed newest first, so row r of the full
    // list holds protocol kRegister - 1 - r. They are dealt out over 20 vehicles and 20 clients by
    // i % 20, which gives each a history of 500. Keep this a multiple of 20: the history checks
    // divide it by 20 and count back from it in steps of 20.
    static constexpr int kRegister = 10000;

    // Fills the store in the fixture's data folder through a connection of its own. Awaiting the
    // close means that connection is finished with before prepare() returns.
    void prepare() override
    {
        store::AppDatabase db(dataDir().dataDir());
        test::seedRegister(db, kRegister, DateTime::local(2026, 1, 5, 8, 0));
        test::await(db.close());
    }

    // Climbs from the focused widget through its parents, so a focused inner editor counts as
    // being in the named field around it. With no focus at all the loop does not run and the
    // answer is false.
    static bool focusIn(const QString& name)
    {
        for (QWidget* w = focused(); w; w = w->parentWidget()) {
            if (w->objectName() == name) {
                return true;
            }
        }
        return false;
    }

    // Presses Tab only while the focus is elsewhere, so a widget that already has it gets no key
    // press. The limit of 120 ends the walk when the name is not in the tab order, and the last
    // check counts a hit made by the final press.
    bool tabTo(const QString& name)
    {
        for (int i = 0; i < 120 && !focusIn(name); ++i) {
            type(Qt::Key_Tab);
        }
        return focusIn(name);
    }

    // What a screen reader reads as focused within `widget`.
    static QString accessibleFocus(QWidget* widget)
    {
        // A missing interface, no focused child, or a child whose state is not focused all give an
        // empty string. A comparison with spoken() then fails as an ordinary expectation instead
        // of crashing on a null pointer.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(widget);
        QAccessibleInterface* item = list ? list->focusChild() : nullptr;
        return item && item->state().focused ? item->text(QAccessible::Name) : QString();
    }

    // The seeded protocol `i` as its tile and the dashboard's line show it.
    static QString spoken(int i)
    {
        // Rebuilds the line from the seeding rule: even numbers are issues, odd ones returns, and
        // each closes ten minutes after the one before. For i = 3 it gives "ZWR/2026/00003, Zwrot,
        // WX 10003, Klient 3, 05.01.2026 08:35, Zamknięty". A change in the seeding or in the
        // order of the spoken parts has to be matched here.
        const bool issue = i % 2 == 0;
        const DateTime closed = DateTime::local(2026, 1, 5, 8, 5).addSecs(qint64(i) * 600);
        return QStringList{
            QStringLiteral("%1/2026/%2").arg(issue ? "WYD" : "ZWR").arg(i, 5, 10, QLatin1Char('0')),
            issue ? "Wydanie" : "Zwrot",
            QStringLiteral("WX 100%1").arg(i % 20, 2, 10, QLatin1Char('0')),
            QStringLiteral("Klient %1").arg(i % 20),
            closed.toQDateTime().toString("dd.MM.yyyy HH:mm"),
            "Zamknięty"}
            .join(", ");
    }

    // The window as a picture for a person to look at, into WELMORA_SCREENSHOT_DIR.
    void picture(const QString& name) const
    {
        // Without the variable nothing is waited for or saved. With it, the grab comes after the
        // animations end or after two seconds, whichever is first.
        if (const QString folder = qEnvironmentVariable("WELMORA_SCREENSHOT_DIR");
            !folder.isEmpty()) {
            test::waitUntil([this] { return test::motionDone(mainWindow()); }, 2000);
            mainWindow()->grab().save(folder + '/' + name + QStringLiteral(".png"));
        }
    }

    template <class Screen>
    Screen* shownScreen() const
    {
        // Looks at the first screen of this type below the navigator and treats a hidden one as
        // not shown. The tests call it inside their polled conditions, so the lookup is repeated
        // until the screen appears, or until it is gone.
        auto* screen = navigator()->findChild<Screen*>();
        return screen && screen->isVisible() ? screen : nullptr;
    }
};

}  // namespace

TEST_F(ListKeyboardTest, AProtocolOfTenThousandFoundByArrowsAndPageDownIsAmendedByKeys)
{
    type(Qt::Key_3, Qt::ControlModifier);
    auto* list = find<protocols::ProtocolListView>("protocolsScroll");
    // The row count is awaited before the first key, since the row arithmetic below holds only
    // once the whole register is in the model.
    ASSERT_EVENTUALLY(list && list->model()->rowCount() == kRegister);
    ASSERT_TRUE(tabTo("protocolsScroll"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name), "Protokoły");
    ASSERT_EQ(list->currentIndex().row(), 0) << "Tab brings the focus to the first tile";
    EXPECT_TRUE(views::showsFocusRing(list));
    EXPECT_EVENTUALLY(accessibleFocus(list) == spoken(kRegister - 1));

    // Down twice, then two pages: the tile reached is in sight and is what is read.
    type(Qt::Key_Down);
    type(Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 2);
    type(Qt::Key_PageDown);
    type(Qt::Key_PageDown);
    const int row = list->currentIndex().row();
    // Whole tiles only, as the integer division drops a partly visible one. Each page may keep one
    // tile of overlap: with 8 tiles in sight, two pages from row 2 must reach at least row 2 + 2 *
    // 7 = 16.
    const int perPage = list->viewport()->height() / protocols::ProtocolTileDelegate::rowHeight();
    EXPECT_GE(row, 2 + 2 * (perPage - 1)) << "a page moves by the tiles in sight";
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->currentIndex())));
    // Turns the row back into the seeded number: row 16 is protocol 9999 - 16 = 9983, whose id is
    // "p9983".
    const int seeded = kRegister - 1 - row;
    EXPECT_EVENTUALLY(accessibleFocus(list) == spoken(seeded));
    picture(QStringLiteral("protocols-row-focus"));
    // Up and back: the focus follows both ways.
    type(Qt::Key_Up);
    EXPECT_EQ(list->currentIndex().row(), row - 1);
    type(Qt::Key_Down);
    const QString id = list->currentIndex().data(protocols::ProtocolListModel::IdRole).toString();
    EXPECT_EQ(id, QStringLiteral("p%1").arg(seeded));

    // Enter opens it; "Dodaj korektę" and its dialog by keys alone.
    type(Qt::Key_Return);
    protocols::ProtocolDetailsScreen* details = nullptr;
    // The pointer is assigned inside the condition so that each poll looks again. Loaded data is
    // part of the condition because the next line dereferences data().
    ASSERT_EVENTUALLY((details = shownScreen<protocols::ProtocolDetailsScreen>()) &&
                      !details->isLoading() && details->data());
    EXPECT_EQ(details->data()->protocol.id(), id);
    ASSERT_TRUE(tabTo("amendButton"));
    type(Qt::Key_Space);
    // No Tab is pressed here: the dialog itself has to put the focus in the person field.
    ASSERT_EVENTUALLY(focusIn("amendmentPerson"));
    test::typeText(focused(), QStringLiteral("Jan Kowalski"));
    type(Qt::Key_Tab);
    ASSERT_TRUE(focusIn("amendmentReason"));
    test::typeText(focused(), QStringLiteral("błędny przebieg"));
    type(Qt::Key_Tab);
    ASSERT_TRUE(focusIn("amendmentDescription"));
    test::typeText(focused(), QStringLiteral("przebieg 45 210 km"));
    // Steps back from the description to the reason, so Return is pressed in that field and has to
    // save the dialog from there.
    type(Qt::Key_Backtab);
    type(Qt::Key_Return);
    // The message is awaited before the store is read, as an earlier read could come before the
    // amendment is written.
    ASSERT_EVENTUALLY(views::Snackbar::currentText(mainWindow()) ==
                      QStringLiteral("Korekta została dopisana do protokołu."));
    const std::vector<store::Amendment> amendments =
        test::await(services().protocols.getAmendments(id));
    ASSERT_EQ(amendments.size(), 1u);
    EXPECT_EQ(amendments.front().reason(), QStringLiteral("błędny przebieg"));

    // The screen shows the correction, the focus back on "Dodaj korektę".
    ASSERT_EVENTUALLY(details->findChild<QWidget*>("amendmentCard") &&
                      details->findChild<QWidget*>("amendmentCard")->isVisible() &&
                      focusIn("amendButton"));

    // "Wstecz" goes back to the list, its tile still current and focused.
    ASSERT_TRUE(tabTo("detailsBack"));
    type(Qt::Key_Space);
    ASSERT_EVENTUALLY(!shownScreen<protocols::ProtocolDetailsScreen>());
    ASSERT_EVENTUALLY(focused() == list);
    EXPECT_EQ(list->currentIndex().data(protocols::ProtocolListModel::IdRole).toString(), id);
    EXPECT_EQ(accessibleFocus(list), spoken(seeded));
}

TEST_F(ListKeyboardTest, AVehicleAndAClientAreOpenedFromTheirListsByKeys)
{
    // The vehicles are listed by registration: WX 10000 … WX 10019.
    type(Qt::Key_5, Qt::ControlModifier);
    auto* grid = find<views::CardGridView>("vehicleGrid");
    ASSERT_EVENTUALLY(grid && grid->isVisible() && grid->model()->rowCount() == 20);
    ASSERT_TRUE(tabTo("vehicleGrid"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(grid)->text(QAccessible::Name), "Pojazdy");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(grid)->role(), QAccessible::List);
    EXPECT_TRUE(views::showsFocusRing(grid));
    type(Qt::Key_Right);
    type(Qt::Key_Down);
    // Right moves one card and Down a whole row of cards, so the target depends on the layout at
    // this window size. With 3 columns it is row 4, which is registration WX 10004 and vehicle id
    // v4.
    const int columns = grid->columns();
    const int row = 1 + columns;
    ASSERT_EQ(grid->currentIndex().row(), row);
    const QString registration = QStringLiteral("WX 100%1").arg(row, 2, 10, QLatin1Char('0'));
    const QString read = accessibleFocus(grid);
    EXPECT_TRUE(read.startsWith(registration + ", ")) << read.toStdString();
    EXPECT_EQ(read, grid->currentIndex().data(Qt::AccessibleTextRole).toString());
    // Keypad Enter opens it.
    type(Qt::Key_Enter, Qt::KeypadModifier);
    fleet::VehicleDetailsScreen* vehicle = nullptr;
    ASSERT_EVENTUALLY(vehicle = shownScreen<fleet::VehicleDetailsScreen>());
    EXPECT_EQ(vehicle->vehicleId(), QStringLiteral("v%1").arg(row));
    // Its history is one named stop, read as its tiles.
    protocols::ProtocolListView* trips = nullptr;
    ASSERT_EVENTUALLY((trips = vehicle->findChild<protocols::ProtocolListView*>("historyList")) &&
                      trips->isVisible() && trips->model()->rowCount() == kRegister / 20);
    ASSERT_TRUE(tabTo("historyList"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(trips)->text(QAccessible::Name),
              "Historia wydań i zwrotów");
    type(Qt::Key_Down);
    // Vehicle `row` owns the protocols with i % 20 == row. Its newest is kRegister - 20 + row, and
    // one Down leads to the next older, 20 numbers back: for row 4, from 9984 to 9964.
    EXPECT_EVENTUALLY(accessibleFocus(trips) == spoken(kRegister - 40 + row));
    type(Qt::Key_Escape);
    ASSERT_EVENTUALLY(!shownScreen<fleet::VehicleDetailsScreen>());

    // The clients: End goes to the last card, Home back to the first, Space opens.
    type(Qt::Key_4, Qt::ControlModifier);
    auto* clients = find<views::CardGridView>("clientList");
    ASSERT_EVENTUALLY(clients && clients->isVisible() && clients->model()->rowCount() == 20);
    ASSERT_TRUE(tabTo("clientList"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(clients)->text(QAccessible::Name), "Klienci");
    type(Qt::Key_End);
    EXPECT_EQ(clients->currentIndex().row(), 19);
    type(Qt::Key_Home);
    type(Qt::Key_Down);
    // The expected name is taken from the card itself, so the test does not depend on how the
    // clients are sorted.
    const QModelIndex card = clients->currentIndex();
    EXPECT_EQ(accessibleFocus(clients),
              card.data(Qt::DisplayRole).toString() + ", Brak danych kontaktowych");
    type(Qt::Key_Space);
    fleet::ClientDetailsScreen* client = nullptr;
    ASSERT_EVENTUALLY(client = shownScreen<fleet::ClientDetailsScreen>());
    QLabel* name = client->findChild<QLabel*>("clientName");
    ASSERT_NE(name, nullptr);
    EXPECT_EVENTUALLY(name->text() == card.data(Qt::DisplayRole).toString());

    // The client's history (500 protocols) is one stop too; Enter opens a protocol.
    protocols::ProtocolListView* history = nullptr;
    ASSERT_EVENTUALLY((history = client->findChild<protocols::ProtocolListView*>("historyList")) &&
                      history->isVisible() && history->model()->rowCount() == kRegister / 20);
    ASSERT_TRUE(tabTo("historyList"));
    ASSERT_EQ(history->currentIndex().row(), 0);
    type(Qt::Key_PageDown);
    const int historyRow = history->currentIndex().row();
    EXPECT_GT(historyRow, 1) << "a page of the screen, not one tile";
    EXPECT_LT(historyRow, kRegister / 20 - 1) << "not the whole list at once";
    const QString protocolId =
        history->currentIndex().data(protocols::ProtocolListModel::IdRole).toString();
    // Which client was opened is not computed, so the seeded number is read back from the id:
    // "p9964" without its first letter is 9964.
    const int seeded = protocolId.mid(1).toInt();
    EXPECT_EVENTUALLY(accessibleFocus(history) == spoken(seeded));
    type(Qt::Key_Return);
    protocols::ProtocolDetailsScreen* details = nullptr;
    ASSERT_EVENTUALLY((details = shownScreen<protocols::ProtocolDetailsScreen>()) &&
                      details->data());
    EXPECT_EQ(details->data()->protocol.id(), protocolId);
}

TEST_F(ListKeyboardTest, TheDashboardsRecentProtocolsAreOneTabStopMovedByArrows)
{
    type(Qt::Key_1, Qt::ControlModifier);
    auto* table = find<shell::RecentProtocolsTable>("recentProtocolsTable");
    ASSERT_EVENTUALLY((table = find<shell::RecentProtocolsTable>("recentProtocolsTable")) &&
                      findAll("recentRow").size() == 8);
    // The lines have come in.
    ASSERT_EVENTUALLY(table->currentLine() && table->currentLine()->isVisible());
    // The eight lines share this object name, so the search stops at whichever of them takes the
    // focus. For the same reason focusIn("recentRow") being false further down means that the
    // focus has left the whole table.
    ASSERT_TRUE(tabTo("recentRow"));
    QWidget* first = focused();
    EXPECT_EQ(first, table->currentLine());
    EXPECT_EVENTUALLY(first->accessibleName() == spoken(kRegister - 1));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(table);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), "Ostatnie protokoły");
    EXPECT_EQ(list->focusChild()->text(QAccessible::Name), first->accessibleName());
    EXPECT_EQ(list->focusChild()->role(), QAccessible::ListItem);
    EXPECT_TRUE(list->focusChild()->state().focused);
    // One stop: Tab leaves the table, Shift+Tab comes back to the same line.
    type(Qt::Key_Tab);
    EXPECT_FALSE(focusIn("recentRow"));
    type(Qt::Key_Backtab);
    EXPECT_EQ(focused(), first);

    type(Qt::Key_Down);
    type(Qt::Key_Down);
    EXPECT_EVENTUALLY(focused() && focused()->accessibleName() == spoken(kRegister - 3));
    EXPECT_TRUE(views::showsFocusRing(focused()));
    type(Qt::Key_End);
    // The eight lines hold protocols 9999 down to 9992, so End reaches kRegister - 8.
    EXPECT_EQ(focused()->accessibleName(), spoken(kRegister - 8));
    // A new protocol pushes the focused line out of the eight: the focus goes
    // to the line now in its place, not nowhere.
    const store::Client client = test::await(services().clients.create("Ewa Nowa"));
    const store::Vehicle vehicle = test::await(services().vehicles.create("WX 77777"));
    test::await(services().protocols.createIssueDraft(client.id(), vehicle.id()));
    // With the draft on top the other seven lines are 9999 down to 9993. The last place, where the
    // focus was, now holds kRegister - 7.
    EXPECT_EVENTUALLY(focused() && focused()->accessibleName() == spoken(kRegister - 7));
    EXPECT_EQ(focused(), table->currentLine());
    // Home: the new draft on top.
    type(Qt::Key_Home);
    QWidget* top = focused();
    ASSERT_TRUE(top);
    EXPECT_NE(top, first);
    // The draft's number and time are given when it is created, so only the parts known to the
    // test are compared.
    EXPECT_EVENTUALLY(top->accessibleName().contains(", Wydanie, WX 77777, Ewa Nowa, "));
    EXPECT_TRUE(top->accessibleName().endsWith(", Szkic")) << top->accessibleName().toStdString();
    type(Qt::Key_PageDown);
    EXPECT_NE(focused(), top);
    // The line reached stays the stop after Tab away and back.
    QWidget* reached = focused();
    type(Qt::Key_Tab);
    type(Qt::Key_Backtab);
    EXPECT_EQ(focused(), reached);
    // The name is copied before Return, while the line is still there to be read. Its first part
    // is the document number, and the comma in the check below keeps a shorter number from
    // matching the start of a longer one.
    const QString name = reached->accessibleName();
    type(Qt::Key_Return);
    protocols::ProtocolDetailsScreen* details = nullptr;
    ASSERT_EVENTUALLY((details = shownScreen<protocols::ProtocolDetailsScreen>()) &&
                      details->data());
    EXPECT_TRUE(name.startsWith(details->data()->protocol.documentNumber() + ", "));
}
