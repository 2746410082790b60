/*
 * Drives the client list and the client details through their widgets, then checks both what is
 * shown and what the database holds. The fixture stores the vehicle "v1"; tests add clients,
 * protocols and reservations that refer to it or to each other, open a page, press controls by
 * object name and read the outcome with rows(). The screens react asynchronously, so a step
 * usually waits for the effect of the one before. The added records share one clock that moves on
 * with each of them, which gives the lists their order. One plain test covers search, contact line
 * and erasure wording without a screen.
 */
#include "fleet/core/ClientRules.h"
#include "fleet/core/FleetModel.h"
#include "fleet/ui/ClientCardList.h"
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
#include "support/TabWalk.h"
#include "support/Timers.h"
#include "views/async/Spawn.h"
#include "views/widgets/CardGridView.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/EmptyState.h"
#include "views/widgets/LabelValueRow.h"
#include "views/widgets/SearchField.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace welmora;
using store::ProtocolKind;
using store::ProtocolStatus;
using test::await;
using test::waitUntil;

namespace {

// Makes a client record without a database, through the same companion that an insert uses. The id
// and the times are fixed, as the rules tested with it look at the name and the contact data.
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
    // Borrowed: setEntrances() takes over the recorder itself. A test that installs other
    // entrances cannot rely on this pointer afterwards.
    test::RecordingProtocolEntrances* protocolScreens = nullptr;

    ClientScreensTest()
    {
        auto recorder = std::make_unique<test::RecordingProtocolEntrances>();
        // Taken before the move, which leaves the unique_ptr empty.
        protocolScreens = recorder.get();
        services->setEntrances(std::move(recorder),
                               std::make_unique<fleet::FleetScreens>(*services));
        const auto t = clock->now();
        // The vehicle that addProtocol() names in each protocol it writes.
        await(store::insertRow(*db, store::VehiclesCompanion::insert("v1", t, t, "WX 1")));
    }

    // The clock moves a minute before the insert, so no two clients share a time and a list sorted
    // by time has one definite order. The optional fields are passed on as they come, so an absent
    // one is set to no value.
    void addClient(const QString& id, const QString& name, std::optional<QString> phone = {},
                   std::optional<QString> email = {}, std::optional<QString> document = {})
    {
        clock->advanceSecs(60);
        const auto t = clock->now();
        auto row = store::ClientsCompanion::insert(id, t, t, name);
        row.setPhone(phone).setEmail(email).setIdDocumentNumber(document);
        await(store::insertRow(*db, row));
    }

    // Writes a protocol straight to the table, without the wizard. The id also makes the number:
    // "h1" becomes "NR/h1". A finalized protocol gets the current time as its finalization time, a
    // draft gets none. A return is tied to its issue through the related id, and the client is
    // "c1" unless another is named.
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

    // Gives the first widget of that name that is not hidden within the navigator, or null, so it
    // also serves as the test for "not on screen". It goes through all matches because a hidden
    // widget may carry the same name, and findChild() could stop at that one. isVisibleTo() asks
    // about the widgets up to the navigator, not whether the navigator's own window is shown.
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

    // The button must be on screen already, so callers wait first for one that arrives late. A
    // failed ASSERT leaves only this helper: the failure is recorded, and the calling test goes on
    // with its next line.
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
        // Ready means the contact card and one of the two looks of the history. Other parts, such
        // as the pill for a car still out, may come later, and the tests wait for them on their
        // own.
        ASSERT_TRUE(waitUntil([&] {
            return shown("clientContactCard") && (shown("historyEmpty") || shown("historyList"));
        }));
    }

    // One role of every row the page lists.
    static QStringList column(fleet::ClientsPage* page, int role)
    {
        // Read from the model in row order, so comparing the result checks the sorting along with
        // the texts.
        QStringList values;
        for (int i = 0; i < page->cards()->rowCount(); ++i) {
            values << page->cards()->index(i).data(role).toString();
        }
        return values;
    }

    // Needs the dialog on screen, as the label is used without a check for null; callers wait for
    // "erasureDialog" first.
    QString dialogText() const { return shown<QLabel>("erasureText")->text(); }
};

}  // namespace

TEST(ClientRules, SearchContactLineAndErasureWording)
{
    const store::Client full = clientRecord("Jan Kowalski", QString("600 100 200"),
                                            QString("Jan.K@Poczta.pl"), QString("ABC123"));
    // Name, phone and email are searched as substrings, whatever the case: "jan k" runs across the
    // space in "Jan Kowalski", and "100 2" is found inside "600 100 200". "abc123" must fail
    // although the record has the document ABC123, because the document number is not searched.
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
    // The separator appears only between two values. An email that is present but empty counts as
    // missing, so the line below comes out empty.
    EXPECT_EQ(fleet::clientContactLine(clientRecord("A", QString("600"), {})), "600");
    EXPECT_EQ(fleet::clientContactLine(clientRecord("A", {}, QString(""))), "");

    // The first argument says that the client still has a car. It puts a warning paragraph in
    // front, so there are two paragraphs here and one in each case below, where it is false.
    const QStringList out = fleet::erasureParagraphs(true, {.protocols = true});
    ASSERT_EQ(out.size(), 2);
    EXPECT_TRUE(out[0].startsWith("UWAGA: ten klient ma obecnie Wasze auto zastępcze"));
    EXPECT_TRUE(
        out[1].endsWith("Zamknięte protokoły pozostaną jako dowód zdarzenia — ich "
                        "dokumenty PDF i podpis klienta zachowują dane osobowe."));
    EXPECT_FALSE(out[1].contains("bez możliwości ustalenia"));
    // With no references at all, the text promises that the record is deleted completely, not
    // overwritten.
    EXPECT_EQ(fleet::erasureParagraphs(false, {}),
              QStringList{"Ten klient nie ma żadnych protokołów ani rezerwacji — rekord zostanie "
                          "usunięty CAŁKOWICIE i nieodwracalnie."});
    // What names the client decides what the text promises about it.
    const struct {
        store::ClientReferences references;
        const char* start;
        bool protocolsNamed;
        bool reservationsNamed;
    } wordings[] = {
        {{.protocols = true}, "Ten klient ma w bazie protokoły — ", true, false},
        {{.reservations = true},
         "Ten klient nie ma protokołów, ale odwołują się do niego "
         "rezerwacje",
         false,
         true},
        {{.protocols = true, .reservations = true},
         "Ten klient ma w bazie protokoły i rezerwacje",
         true,
         true},
    };
    for (const auto& w : wordings) {
        const QStringList text = fleet::erasureParagraphs(false, w.references);
        ASSERT_EQ(text.size(), 1);
        EXPECT_TRUE(text[0].startsWith(QString::fromUtf8(w.start))) << text[0].toStdString();
        // Compared with the flag, so the sentence about protocols must be there when protocols
        // name the client and absent when they do not. The same goes for reservations on the next
        // line.
        EXPECT_EQ(text[0].contains("Zamknięte protokoły pozostaną"), w.protocolsNamed);
        EXPECT_EQ(text[0].contains("Rezerwacje pozostaną w kalendarzu"), w.reservationsNamed);
        EXPECT_TRUE(text[0].contains("NIEODWRACALNIE nadpisane"));
    }
}

// One client goes through the whole course: return pressed, erasure cancelled, dismissed by
// Escape, and confirmed at last. Each step starts from the state the one before left, and the
// client's row must stay untouched until the confirmation.
TEST_F(ClientScreensTest, ACarStillOutShowsItsPillReturnAndWarning)
{
    addClient("c1", "Jan Kowalski", QString("600 100 200"), std::nullopt, QString("ABC123"));
    addProtocol("h1", ProtocolKind::issue, ProtocolStatus::finalized);
    openDetails("c1");
    // A finalized issue with no return tied to it is what makes the car count as still out.
    ASSERT_TRUE(waitUntil([&] { return shown("carOutPill") != nullptr; }));
    EXPECT_TRUE(shown<QPushButton>("returnButton"));
    shot("client-details");
    press("returnButton");
    ASSERT_TRUE(waitUntil([&] { return !protocolScreens->calls.isEmpty(); }));
    // The return is started for the issue "h1", the protocol that handed the car over, not for the
    // client's id.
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
    // The return draft has ended the open state, so the dialog built now no longer starts with the
    // warning.
    EXPECT_FALSE(dialogText().startsWith("UWAGA:"));
    press("confirmErasure");
    ASSERT_TRUE(waitUntil([&] { return !shown("clientDetailsScreen"); }));
    // The protocols still name this client, so the row stays: the name is replaced, the phone
    // emptied and the row marked as deleted. rows() joins the columns with "|", and SQLite gives 1
    // for a true IS NULL, hence "|1|1".
    EXPECT_EQ(rows("SELECT full_name, phone IS NULL, is_deleted FROM clients WHERE id = 'c1'"),
              QStringList{"Dane usunięte (RODO)|1|1"});
    // The issue "h1" and the return draft "r1" both outlive the erasure.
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
    // Nothing refers to this client, so the row itself goes. The count has no filter, so a row
    // merely marked as deleted would still show up here.
    EXPECT_EQ(rows("SELECT count(*) FROM clients"), QStringList{"0"});
}

TEST_F(ClientScreensTest, EscapeClosesTheDetailsButFirstTheDialogAboveThem)
{
    addClient("c1", "Anna Nowak");
    openDetails("c1");
    // A screen or dialog takes the focus as it is shown, on the turn after;
    // keys come after that, as a person's do.
    const auto focusIn = [&](const char* name) {
        return waitUntil([&] {
            QWidget* within = shown(name);
            QWidget* focused = navigator->focusWidget();
            // isAncestorOf() is false for the widget itself, so a screen that holds the focus
            // directly needs the first comparison.
            return within && focused && (within == focused || within->isAncestorOf(focused));
        });
    };
    ASSERT_TRUE(focusIn("clientDetailsScreen"));

    // A dialog over the details takes the first Escape.
    QTest::keyClick(shown<QPushButton>("eraseButton"), Qt::Key_Space);
    ASSERT_TRUE(focusIn("erasureDialog"));
    // Sent to whatever holds the focus, not to a widget chosen by name, so the key takes the way a
    // person's would. That is why the focus is awaited before each Escape.
    QTest::keyClick(navigator->focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("erasureDialog"); }));
    EXPECT_TRUE(shown("clientDetailsScreen"));

    ASSERT_TRUE(focusIn("clientDetailsScreen"));
    QTest::keyClick(navigator->focusWidget(), Qt::Key_Escape);
    // Depth 0 is the page that openDetails() put underneath, left alone once the details have
    // closed.
    EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 0; }));
    EXPECT_FALSE(shown("clientDetailsScreen"));
    EXPECT_EQ(rows("SELECT count(*) FROM clients"), QStringList{"1"});
}

TEST_F(ClientScreensTest, AReservationMakesTheDialogSayWhatNamesTheClient)
{
    // The repository keeps a client that a reservation names; the dialog says so.
    addClient("c1", "Anna Nowak");
    const auto start = clock->now().toLocal().addDays(2);
    // An open-ended reservation two days ahead, with the client's name as its title and the
    // client's id as the reference that keeps the record.
    await(services->reservations.create("v1", store::ReservationKind::reservation, start,
                                        std::nullopt, "Anna Nowak", QString("c1")));
    openDetails("c1");
    press("eraseButton");
    ASSERT_TRUE(waitUntil([&] { return shown("erasureDialog") != nullptr; }));
    EXPECT_TRUE(dialogText().contains("NIEODWRACALNIE nadpisane"));
    EXPECT_TRUE(
        dialogText().contains("Ten klient nie ma protokołów, ale odwołują się do niego "
                              "rezerwacje"));
    // Only a reservation names this client, so the wording for clients with protocols must not
    // appear.
    EXPECT_FALSE(dialogText().contains("Ten klient ma w bazie protokoły"));
    press("confirmErasure");
    ASSERT_TRUE(waitUntil([&] { return !shown("clientDetailsScreen"); }));
    // The reservation stays, but its title held the client's name, so a neutral title has taken
    // its place.
    EXPECT_EQ(rows("SELECT title FROM reservations"), QStringList{"Rezerwacja"});
}

TEST_F(ClientScreensTest, ClientsPageListsSearchesAndExplainsAnEmptyResult)
{
    addClient("c1", "Jan Kowalski", QString("600 100 200"), QString("jan@poczta.pl"),
              QString("ABC123"));
    addClient("c2", "Anna Nowak");
    addClient("c3", "Ewa Zielińska", QString("501 222 333"));
    auto* page = host(new fleet::ClientsPage(*services));
    ASSERT_TRUE(waitUntil([&] { return page->cards()->rowCount() == 3; }));
    // The latest change comes first, so the rows run against the order in which the clients were
    // added. Anna has neither phone nor email and gets a placeholder as her contact line; a
    // missing document gives an empty string.
    EXPECT_EQ(column(page, Qt::DisplayRole),
              (QStringList{"Ewa Zielińska", "Anna Nowak", "Jan Kowalski"}));
    EXPECT_EQ(
        column(page, fleet::ClientListModel::ContactRole),
        (QStringList{"501 222 333", "Brak danych kontaktowych", "600 100 200  ·  jan@poczta.pl"}));
    EXPECT_EQ(column(page, fleet::ClientListModel::DocumentRole),
              (QStringList{"", "", "Dok. ABC123"}));
    shot("clients-page");

    // Typed as a user types, with the blanks that would press a focused button.
    QLineEdit* search = shown<views::SearchField>("clientSearch")->lineEdit();
    search->setFocus();
    QTest::keyClicks(search, " ZIEL ");
    EXPECT_EQ(search->text(), " ZIEL ");
    EXPECT_EQ(navigator->focusWidget(), search);
    EXPECT_EQ(page->cards()->rowCount(), 3) << "the search waits for a pause in the typing";
    // Ends the typing pause at once instead of waiting it out. " ZIEL " finds "Zielińska" although
    // no field contains the query with its trailing blank: the match leaves out that blank and
    // ignores the case.
    test::fireNow(page->searchTimer());
    EXPECT_EQ(column(page, Qt::DisplayRole), QStringList{"Ewa Zielińska"});
    EXPECT_EQ(navigator->focusWidget(), search);
    // A blank that reached the focusable button for a new client would have pressed it and opened
    // this form.
    EXPECT_FALSE(shown("clientFormDialog"));

    // The first client does have the document ABC123, but documents are not searched, so nothing
    // matches and the empty look replaces the list. Its message quotes the query as typed, blanks
    // included.
    search->setText(" abc123 ");
    test::fireNow(page->searchTimer());
    ASSERT_TRUE(shown<views::EmptyState>("noResults"));
    EXPECT_FALSE(shown("clientList"));
    EXPECT_EQ(
        shown<views::EmptyState>("noResults")->messageLabel()->text(),
        "Żaden klient nie pasuje do \" abc123 \". Sprawdź pisownię lub wyczyść wyszukiwanie.");
    test::expectNothingClipped(shown("noResults"));
    EXPECT_EQ(navigator->focusWidget(), search);
    shot("clients-no-results");
}

// A long list is rows of a model: one changed client repaints its row, a new
// one is inserted, and the keyboard opens a card.
TEST_F(ClientScreensTest, ALongListFollowsEachChangeByItsRowAlone)
{
    const int count = 600;
    for (int i = 0; i < count; ++i) {
        // Padded to four digits, so 300 gives "c0300", the id that is changed below. The name
        // keeps the plain number.
        addClient(QStringLiteral("c%1").arg(i, 4, 10, QLatin1Char('0')),
                  QStringLiteral("Klient %1").arg(i));
        clock->advanceSecs(1);
    }
    auto* page = host(new fleet::ClientsPage(*services));
    ASSERT_TRUE(waitUntil([&] { return page->cards()->rowCount() == count; }));
    fleet::ClientListModel* model = page->cards();
    // The spies are attached after the first load, so they count only what the two changes below
    // cause.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);

    // Kept in its place (the order follows the time of the last change).
    execute("UPDATE clients SET phone = '700 800 900' WHERE id = 'c0300'");
    // The raw UPDATE is followed by an explicit notice for its table, which makes the page read
    // the clients again.
    db->notifyChanged({"clients"});
    const int row = model->rowOf("c0300");
    ASSERT_TRUE(waitUntil([&] { return changed.size() == 1; }));
    // dataChanged carries the first and the last changed index. Both lie on the same row, so no
    // other card is repainted.
    EXPECT_EQ(changed[0][0].toModelIndex().row(), row);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), row);
    EXPECT_EQ(model->index(row).data(fleet::ClientListModel::ContactRole).toString(),
              "700 800 900");

    addClient("new", "Zofia Nowa");
    ASSERT_TRUE(waitUntil([&] { return inserted.size() == 1; }));
    // rowsInserted carries the parent, the first and the last row. The new client has the latest
    // time, so it is one row at the top, 0 to 0.
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 0);
    EXPECT_EQ(model->rowCount(), count + 1);
    // The insertion may not rebuild the model or touch other rows: there is no removal and no
    // reset, and the only dataChanged is still the one from the phone number.
    EXPECT_EQ(removed.size() + reset.size(), 0);
    EXPECT_EQ(changed.size(), 1);

    // Tab from the search into the list, down to the second card, Enter.
    QLineEdit* search = shown<views::SearchField>("clientSearch")->lineEdit();
    search->setFocus();
    page->list()->setFocus(Qt::TabFocusReason);
    // The client "new" stands in row 0 and the last of the 600, "Klient 599", in row 1, so one
    // step down leads to that card.
    QTest::keyClick(page->list(), Qt::Key_Down);
    QTest::keyClick(page->list(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown("clientDetailsScreen") != nullptr; }));
    // The screen can be up before its client has been read, so the name is awaited separately.
    ASSERT_TRUE(waitUntil([&] { return shown<QLabel>("clientName") != nullptr; }));
    EXPECT_EQ(shown<QLabel>("clientName")->text(), "Klient 599");
}

TEST_F(ClientScreensTest, AnEmptyListOffersTheFirstClient)
{
    auto* page = host(new fleet::ClientsPage(*services));
    ASSERT_TRUE(waitUntil([&] { return shown("clientsEmpty") != nullptr; }));
    EXPECT_FALSE(shown("clientSearch"));
    // Lets pending layout work run before the sizes are checked.
    QCoreApplication::processEvents();
    test::expectNothingClipped(shown("clientsEmpty"));
    press("addFirstClient");
    ASSERT_TRUE(waitUntil([&] { return shown("clientFormDialog") != nullptr; }));
    QWidget* form = shown("clientFormDialog");
    // Looked up inside the form, as the details screen uses the same object name for its label.
    auto* name = form->findChild<QLineEdit*>("clientName");
    // Of 130 typed characters 120 remain, so the field itself keeps the limit, before any save.
    QTest::keyClicks(name, QString(130, QLatin1Char('x')));
    EXPECT_EQ(name->text().size(), 120);
    // A name of blanks alone counts as missing: the save is refused with a message, and the form
    // stays open for the correction below.
    name->setText("   ");
    press("clientFormSave");
    ASSERT_TRUE(
        waitUntil([&] { return form->findChild<QLabel*>("clientNameProblem")->isVisible(); }));
    EXPECT_EQ(form->findChild<QLabel*>("clientNameProblem")->text(),
              "Podaj imię i nazwisko klienta");
    name->setText("Piotr Wiśniewski");
    shot("client-form");
    press("clientFormSave");
    ASSERT_TRUE(waitUntil([&] { return page->cards()->rowCount() == 1; }));
    EXPECT_TRUE(shown("clientList"));
    // Fields left blank are stored as NULL, not as empty text, which gives the four ones after the
    // name.
    EXPECT_EQ(rows("SELECT full_name, phone IS NULL, email IS NULL, id_document_number IS NULL, "
                   "notes IS NULL FROM clients"),
              QStringList{"Piotr Wiśniewski|1|1|1|1"});
}

// The list and its empty looks at the window sizes of a workshop's PCs (the
// page area is the window less the 216 px navigation).
TEST_F(ClientScreensTest, TheListAndItsEmptyLooksFitEveryWindowSize)
{
    auto* page = host(new fleet::ClientsPage(*services));
    ASSERT_TRUE(waitUntil([&] { return shown("clientsEmpty") != nullptr; }));
    const QList<QSize> sizes{{1100, 680}, {1280, 800}, {1920, 1080}};
    for (const QSize& size : sizes) {
        // A window 1100 px wide leaves 884 px for the page. Posted events are delivered after the
        // resize, so the check sees the new layout.
        navigator->resize(size.width() - 216, size.height());
        test::deliverPosted();
        test::expectNothingClipped(shown("clientsEmpty"));
        shot(QStringLiteral("clients-empty-%1x%2").arg(size.width()).arg(size.height()));
    }
    // A long double name and a long email strain the width of a card; the second client shows the
    // card without contact data.
    addClient("c1", "Maria Konopnicka-Wielkopolska", QString("+48 600 100 200"),
              QString("maria.konopnicka@przyklad-warsztatu.pl"), QString("ABC 123456"));
    addClient("c2", "Jan Nowak");
    ASSERT_TRUE(waitUntil([&] { return page->cards()->rowCount() == 2; }));
    QLineEdit* search = shown<views::SearchField>("clientSearch")->lineEdit();
    for (const QSize& size : sizes) {
        navigator->resize(size.width() - 216, size.height());
        // From the second size on, the field still holds the query of the round before. It is
        // cleared and the timer fired, so that the picture shows the list and not the empty look.
        if (!search->text().isEmpty()) {
            search->clear();
            test::fireNow(page->searchTimer());
        }
        shot(QStringLiteral("clients-%1x%2").arg(size.width()).arg(size.height()));
        // A long query makes a long message, since the empty look quotes it; this is what could be
        // cut off at the narrowest size.
        search->setText(QStringLiteral("kowalczyk z długim nazwiskiem i jeszcze dłuższym opisem"));
        test::fireNow(page->searchTimer());
        test::expectNothingClipped(shown("noResults"));
        shot(QStringLiteral("clients-no-results-%1x%2").arg(size.width()).arg(size.height()));
    }
}

TEST_F(ClientScreensTest, AnErasedClientsNameIsInNoStoredTextAndNotOnTheCalendar)
{
    addClient("c1", "Zofia Wiśniewska", QString("600 700 800"), QString("zofia@poczta.pl"));
    addProtocol("h1", ProtocolKind::issue, ProtocolStatus::finalized);
    addProtocol("r1", ProtocolKind::return_, ProtocolStatus::finalized, QString("h1"));
    // As the reservation editor makes it: the client's name as the title.
    const auto start = clock->now().toLocal().addDays(2);
    // The reservation runs for 3 * 86400 seconds, three days. It puts the client's name in a
    // second table, besides the client's own row.
    await(services->reservations.create("v1", store::ReservationKind::reservation, start,
                                        start.addSecs(3 * 86400), "Zofia Wiśniewska",
                                        QString("c1")));
    openDetails("c1");
    ASSERT_TRUE(waitUntil([&] { return shown("eraseButton") != nullptr; }));
    press("eraseButton");
    ASSERT_TRUE(waitUntil([&] { return shown("erasureDialog") != nullptr; }));
    EXPECT_TRUE(dialogText().contains("Ten klient ma w bazie protokoły i rezerwacje"));
    press("confirmErasure");
    ASSERT_TRUE(waitUntil([&] { return !shown("clientDetailsScreen"); }));

    // Every text of every table, the audit log included.
    for (const QString& table : rows("SELECT name FROM sqlite_master WHERE type = 'table'")) {
        for (const QString& row : rows("SELECT * FROM \"" + table + "\"")) {
            EXPECT_FALSE(row.contains("Wiśniewska") || row.contains("zofia@") ||
                         row.contains("600 700 800"))
                << table.toStdString() << ": " << row.toStdString();
        }
    }
    // The audit entry tells which kinds of records kept the client's row, without naming the
    // client.
    EXPECT_EQ(rows("SELECT details FROM audit_events WHERE entity_type = 'Client'"),
              QStringList{"Klient miał protokoły i rezerwacje — dane identyfikujące nadpisane, "
                          "rekord pozostał jako odniesienie dowodowe."});

    // What the calendar and the fleet panels draw from.
    auto* stream = fleet::FleetModel(services->vehicles, services->protocols, services->clients,
                                     services->reservations, services->clock)
                       .watch(host(new QWidget));
    ASSERT_TRUE(waitUntil([&] { return stream->hasData(); }));
    // Without events the loop below would pass without having checked a single one.
    ASSERT_FALSE(stream->value().events.empty());
    for (const fleet::FleetEvent& event : stream->value().events) {
        EXPECT_FALSE(event.title.contains("Wiśniewska")) << event.title.toStdString();
        // An event may have no subtitle, and value_or() turns that into an empty string. The
        // message can use the subtitle directly, as it is built only on a failure, when there is
        // text in it.
        EXPECT_FALSE(event.subtitle.value_or(QString()).contains("Wiśniewska"))
            << event.subtitle->toStdString();
    }
}

namespace {

// With the real tiles: the history follows the client's protocols in place;
// the list and the contact card stay the widgets they were.
TEST_F(ClientScreensTest, TheHistoryFollowsTheProtocolsInPlace)
{
    // Comes before openDetails(), because the history on that screen has to be the real list view
    // for the cast below to succeed.
    services->setEntrances(std::make_unique<protocols::ProtocolScreens>(*services),
                           std::make_unique<fleet::FleetScreens>(*services));
    addClient("c1", "Jan Kowalski", QString("600 100 200"));
    addProtocol("h1", ProtocolKind::issue, ProtocolStatus::finalized);
    openDetails("c1");
    auto* list = qobject_cast<protocols::ProtocolListView*>(shown("historyList"));
    ASSERT_TRUE(list);
    // Kept to compare by address later: the same text in a newly built card would not be enough.
    QWidget* card = shown("clientContactCard");
    ASSERT_TRUE(waitUntil([&] { return list->listModel()->rowCount() == 1; }));

    addProtocol("h2", ProtocolKind::return_, ProtocolStatus::draft, QString("h1"));
    ASSERT_TRUE(waitUntil([&] { return list->listModel()->rowCount() == 2; }));
    EXPECT_EQ(shown("historyList"), list);
    EXPECT_EQ(shown("clientContactCard"), card);
    // The newest protocol comes first, so the return "h2" pushes the issue "h1" down to row 1.
    EXPECT_EQ(list->listModel()->rowAt(0).id(), "h2");
    // The list grows once its layout has run, after the row arrived.
    EXPECT_TRUE(waitUntil([&] {
        return list->height() == 2 * protocols::ProtocolTileDelegate::rowHeight();
    })) << list->height();
    QStringList titles;
    // There are several section titles on the screen, so all are gathered and the one with the
    // count is looked for among them.
    for (auto* label : navigator->findChildren<QLabel*>("sectionTitleText")) {
        titles << label->text();
    }
    EXPECT_TRUE(titles.contains("HISTORIA PROTOKOŁÓW (2)")) << titles.join('|').toStdString();
    // Row 1 is now "h1". Its detail line names the client and is awaited, as it may be filled in
    // after the row has arrived.
    ASSERT_TRUE(waitUntil([&] {
        return list->listModel()
            ->index(1)
            .data(protocols::ProtocolListModel::DetailRole)
            .toString()
            .startsWith("Jan Kowalski");
    }));
    shot("client-details-history");
}

}  // namespace

// A change of the client or of its protocols (a phone's sync, the wizard's
// autosave) writes the new texts into the widgets shown, so the control with
// the focus and what a screen reader follows stay as they are.
TEST_F(ClientScreensTest, AChangedClientIsShownInTheSameWidgetsAndTheFocusStays)
{
    addClient("c1", "Anna Nowak", QStringLiteral("600 100 200"));
    openDetails("c1");
    // A QPointer turns null when its widget is deleted, so a rebuilt header or card shows up as
    // null or as another address, not as a dangling pointer.
    const QPointer<QLabel> name = shown<QLabel>("clientName");
    const QPointer<QWidget> contact = shown("clientContactCard");
    ASSERT_TRUE(name && contact);
    const QList<views::LabelValueRow*> lines = contact->findChildren<views::LabelValueRow*>();
    ASSERT_GE(lines.size(), 3);
    const QPointer<QLabel> phone = lines[0]->valueLabel();
    EXPECT_EQ(phone->text(), "600 100 200");
    EXPECT_TRUE(lines[0]->copyButton());
    QPointer<QWidget> erase = shown("eraseButton");
    erase->setFocus(Qt::TabFocusReason);
    // Asked of the window, not of the application, so the answer does not depend on which window
    // is active.
    ASSERT_EQ(erase->window()->focusWidget(), erase.data());

    execute(
        "UPDATE clients SET full_name = 'Anna Kowalska', phone = NULL, "
        "notes = 'Stały klient' WHERE id = 'c1'");
    db->notifyChanged({"clients"});
    ASSERT_TRUE(waitUntil([&] { return name && name->text() == "Anna Kowalska"; }));
    EXPECT_EQ(shown<QLabel>("clientName"), name.data());
    EXPECT_EQ(shown("clientContactCard"), contact.data());
    // Stands before the next use of lines[0]: the label belongs to that row, so if it is still
    // there, so is the row.
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->text(), "—");
    // With the phone gone the row shows a dash, and there is nothing left to copy, so the copy
    // button goes too.
    EXPECT_FALSE(lines[0]->copyButton());
    // The fourth value is the notes. The size is tested first, and && stops there, so index 3 is
    // read only when four values exist.
    EXPECT_TRUE(contact->findChildren<QLabel*>("rowValue").size() == 4 &&
                contact->findChildren<QLabel*>("rowValue")[3]->isVisibleTo(contact) &&
                contact->findChildren<QLabel*>("rowValue")[3]->text() == "Stały klient");
    EXPECT_EQ(shown("eraseButton"), erase.data());
    EXPECT_EQ(erase->window()->focusWidget(), erase.data());

    // A handover written for the client: the pill and the return come, the
    // focus stays on the erasure.
    addProtocol("p1", ProtocolKind::issue, ProtocolStatus::finalized);
    ASSERT_TRUE(waitUntil([&] { return shown("carOutPill") != nullptr; }));
    EXPECT_TRUE(shown("returnButton"));
    EXPECT_EQ(shown<QLabel>("clientName"), name.data());
    EXPECT_EQ(erase->window()->focusWidget(), erase.data());
}

TEST_F(ClientScreensTest, TheKeyboardAloneErasesAClient)
{
    addClient("c1", "Anna Nowak");
    openDetails("c1");
    QWidget* screen = shown("clientDetailsScreen");
    ASSERT_TRUE(screen->isAncestorOf(QApplication::focusWidget()));
    // Tab reaches the header's button, in reading order, and Space presses it.
    // The walk starts on the screen itself (it opens with the focus on its
    // scrolling body, the last stop, which the data arriving leaves there).
    screen->setFocus(Qt::OtherFocusReason);
    const QStringList order = test::walkTabOrder(screen, screen);
    // Only the first three stops are compared; what follows them in the walk is left open.
    EXPECT_EQ(order.mid(0, 3),
              (QStringList{"backButton", "eraseButton", "clientDetailsScreen>QScrollArea"}))
        << order.join(", ").toStdString();
    // At most 20 steps, so a broken tab order ends in the failed assertion below and not in an
    // endless loop.
    for (int i = 0; i < 20 && test::focusName(QApplication::focusWidget()) != "eraseButton"; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(test::focusName(QApplication::focusWidget()), "eraseButton");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return shown("erasureDialog") != nullptr; }));
    // Enter alone keeps the data: the safe answer is the default.
    EXPECT_EQ(test::focusName(QApplication::focusWidget()), "cancelButton");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !shown("erasureDialog"); }));
    EXPECT_EQ(rows("SELECT count(*) FROM clients"), QStringList{"1"});
    // The button is back when the dialog has gone, and so is the focus.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == shown("eraseButton"); }))
        << test::focusName(QApplication::focusWidget()).toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return shown("erasureDialog") != nullptr; }));
    // The erasure takes a deliberate step: the dialog opens on the cancel button, and one Tab
    // leads from there to the confirmation.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(test::focusName(QApplication::focusWidget()), "confirmErasure");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !shown("clientDetailsScreen"); }));
    EXPECT_EQ(rows("SELECT count(*) FROM clients"), QStringList{"0"});
}

TEST_F(ClientScreensTest, TabFollowsTheReadingOrderOfThePage)
{
    // Each look of the page, from its header down (the body scrolls by keys).
    struct Case {
        const char* look;
        int clients;
        const char* search;
        QStringList order;
    };
    // Each order is written from the button for a new client onward, as a person reads the page.
    // The search field and the list are stops only in the looks that show them.
    const Case cases[] = {
        {"empty", 0, "", {"newClientButton", "clientsPage>QScrollArea", "addFirstClient"}},
        {"listed",
         2,
         "",
         {"newClientButton", "clientsPage>QScrollArea", "searchEdit", "clientList"}},
        {"no results", 2, "xyz", {"newClientButton", "clientsPage>QScrollArea", "searchEdit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look);
        // The ids start from "c0" in each case, so the clients of the case before have to go
        // before the same ids are inserted again.
        execute("DELETE FROM clients");
        for (int i = 0; i < c.clients; ++i) {
            addClient(QStringLiteral("c%1").arg(i), QStringLiteral("Klient %1").arg(i));
        }
        auto* page = host(new fleet::ClientsPage(*services));
        // Without clients the count can already be 0 before the data is in, so this wait says
        // little there; the one below, for a widget of the expected look, covers that case.
        ASSERT_TRUE(waitUntil([&] { return page->cards()->rowCount() == c.clients; }));
        // True for a query that is not empty: the first character of "" is the terminating zero.
        if (*c.search) {
            QLineEdit* search = shown<views::SearchField>("clientSearch")->lineEdit();
            search->setText(QString::fromLatin1(c.search));
            test::fireNow(page->searchTimer());
        }
        ASSERT_TRUE(
            waitUntil([&] { return shown(c.clients ? "clientSearch" : "addFirstClient"); }));
        // From the header's button round to it again.
        find<QWidget>(QStringLiteral("newClientButton"))->setFocus(Qt::TabFocusReason);
        const QStringList order = test::walkTabOrder(page, page);
        // The walk starts after the focused button and ends on it, so the expected order is turned
        // by one. For "listed" that gives the scroll area, searchEdit, clientList and then
        // newClientButton.
        EXPECT_EQ(order, c.order.mid(1) + c.order.mid(0, 1)) << order.join(", ").toStdString();
    }
}
