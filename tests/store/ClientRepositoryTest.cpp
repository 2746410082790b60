/*
 * Checks how client records are created, listed, watched and above all erased, each test on a
 * database of its own. Erasure has two outcomes: a client that a protocol or reservation refers to
 * keeps its row with the personal fields overwritten, and any other client loses the row. Either
 * way one audit entry is written, whose text says which case applied. The later tests follow the
 * personal data beyond the client row, into reservation titles, audit entries and the raw bytes of
 * the database files.
 */
#include "store/records/RowValues.h"
#include "store/repositories/ClientRepository.h"
#include "store/repositories/ReservationRepository.h"
#include "support/Printers.h"
#include "support/RepositoryFixture.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

using namespace welmora::store;
using welmora::test::await;
using welmora::test::refusalOf;
using welmora::test::RepositoryFixture;
using welmora::test::waitUntil;

namespace {

// The expected audit texts are spelled out here in full, so a change of wording in the repository
// makes these tests fail.
const QString kAnonymisedDetail = QStringLiteral(
    "Klient miał protokoły — dane identyfikujące nadpisane, rekord pozostał jako odniesienie "
    "dowodowe.");
const QString kReservationsDetail = QStringLiteral(
    "Klient miał rezerwacje — dane identyfikujące nadpisane, rekord pozostał jako odniesienie "
    "rezerwacji.");
const QString kBothDetail = QStringLiteral(
    "Klient miał protokoły i rezerwacje — dane identyfikujące nadpisane, rekord pozostał jako "
    "odniesienie dowodowe.");
const QString kDeletedDetail =
    QStringLiteral("Klient bez protokołów i rezerwacji — rekord usunięty w całości.");
// Starts with a space because it is appended directly to one of the texts above.
const QString kEarlierEntriesNote = QStringLiteral(
    " Wcześniejsze wpisy dziennika mogą zawierać imię i nazwisko klienta — dziennika nie można "
    "zmieniać.");

// The repository is built from the db and clock of the base class, which are constructed before
// it.
struct ClientFixture : RepositoryFixture {
    ClientRepository clients{db, clock};

    // A client with every personal field filled, created an hour before now.
    Client addFullClient()
    {
        Client client = await(clients.create("Jan Kowalski", "600 100 200", "jan@example.pl",
                                             "ABC123456", "stały klient"));
        // Moves the clock on so that a later erasure gets an update time that differs from the
        // creation time; otherwise the checks could not tell a kept time from a new one.
        clock.advanceSecs(3600);
        return client;
    }

    // Writes the rows directly instead of through the reservation repository, so no audit entry
    // appears beside the one a test looks for. The ids r1 and v1 are fixed, and callers may use
    // vehicle v1 afterwards without adding it.
    void addReservation(const QString& clientId, ReservationStatus status)
    {
        addVehicle("v1", "WX 1");
        const DateTime t = clock.now();
        await(insertRow(db, ReservationsCompanion::insert(
                                "r1", t, t, "v1", ReservationKind::reservation, t, "Wynajem")
                                .setClientId(clientId)));
        // Only the status is set on this companion, so the update leaves the other columns of r1
        // as inserted.
        ReservationsCompanion change;
        change.setStatus(status);
        await(updateRows(db, change, "\"id\" = ?", SqlArgs{QString("r1")}));
    }
};

}  // namespace

TEST(ClientRepository, CreateTrimsTheTextsAndStoresBlankOnesAsNone)
{
    ClientFixture f;
    // Covers both kinds of blank, three spaces and an empty text: each is stored as no value, not
    // as an empty string.
    const Client c = await(f.clients.create("  Anna Nowak \t", "   ", " a@b.pl ", "", " notatka "));
    EXPECT_EQ(c.fullName(), "Anna Nowak");
    EXPECT_EQ(c.phone(), std::nullopt);
    EXPECT_EQ(c.email(), QString("a@b.pl"));
    EXPECT_EQ(c.idDocumentNumber(), std::nullopt);
    EXPECT_EQ(c.notes(), QString("notatka"));
    EXPECT_EQ(c.version(), 1);
    EXPECT_FALSE(c.isDeleted());
    EXPECT_EQ(c.createdAt(), f.storedNow());
    EXPECT_EQ(c.updatedAt(), f.storedNow());
}

TEST(ClientRepository, NameIsCheckedAfterTrimmingAndThenByTheColumnBound)
{
    ClientFixture f;
    EXPECT_EQ(refusalOf(f.clients.create("   ")), QString("Nazwa klienta nie może być pusta."));
    // Padding does not count against the limit of 300.
    EXPECT_EQ(refusalOf(f.clients.create(QString(150, ' ') + QString(200, 'a'))), std::nullopt);
    // Two limits apply in turn. 301 characters fail the repository's own check, which gives a
    // readable refusal; 250 pass it and are stopped by the column bound with a ValidationException
    // instead.
    EXPECT_EQ(refusalOf(f.clients.create(QString(301, 'a'))),
              QString("Nazwa klienta jest za długie (maks. 300 znaków)."));
    // Within the repository's limit, but over the column's 200.
    EXPECT_THROW(await(f.clients.create(QString(250, 'a'))), ValidationException);
    // Of the four attempts only the padded name got in: 350 characters as typed, 200 after
    // trimming, which is exactly the column bound.
    EXPECT_EQ(f.count("clients"), 1);
}

TEST(ClientRepository, ErasureAnonymisesAClientThatADocumentNamesAndDeletesAnyOther)
{
    struct Case {
        const char* name;
        // Adds whatever should refer to the client. It takes the fixture as an argument because
        // every case gets a fresh one, built after this table.
        std::function<void(ClientFixture&, const QString&)> refer;
        ClientErasureResult expected;
        QString detail;
    };
    const Case cases[] = {
        {"no protocol, no reservation", [](ClientFixture&, const QString&) {},
         ClientErasureResult::hardDeleted, kDeletedDetail},
        {"only a draft protocol",
         [](ClientFixture& f, const QString& id) {
             // A draft counts as a reference just as a finalized protocol does; the status makes
             // no difference to the outcome.
             f.addVehicle("v1", "WX 1");
             f.addProtocol("p1", id, "v1");
         },
         ClientErasureResult::anonymized, kAnonymisedDetail},
        {"only a planned reservation",
         [](ClientFixture& f, const QString& id) {
             f.addReservation(id, ReservationStatus::planned);
         },
         ClientErasureResult::anonymized, kReservationsDetail},
        {"only a cancelled reservation",
         [](ClientFixture& f, const QString& id) {
             f.addReservation(id, ReservationStatus::cancelled);
         },
         ClientErasureResult::anonymized, kReservationsDetail},
        {"a protocol and a reservation",
         [](ClientFixture& f, const QString& id) {
             // The reservation has to come first, since addReservation also adds the vehicle v1
             // that the protocol then uses.
             f.addReservation(id, ReservationStatus::planned);
             f.addProtocol("p1", id, "v1");
         },
         ClientErasureResult::anonymized, kBothDetail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientFixture f;
        const Client before = f.addFullClient();
        c.refer(f, before.id());

        EXPECT_EQ(await(f.clients.erase(before.id())), c.expected);

        const auto audit = f.all<AuditEvent>();
        // Creating the client and adding the referring rows leave no entries, so the erasure's
        // entry is the only one.
        ASSERT_EQ(audit.size(), 1u);
        EXPECT_EQ(audit[0].action(), AuditAction::erased);
        EXPECT_EQ(audit[0].entityType(), "Client");
        EXPECT_EQ(audit[0].entityId(), before.id());
        const auto stored = f.all<Client>();
        EXPECT_EQ(audit[0].details(), c.detail);
        // With the row gone there are no fields left to compare, so the remaining checks apply
        // only to an anonymised client.
        if (c.expected == ClientErasureResult::hardDeleted) {
            EXPECT_TRUE(stored.empty());
            continue;
        }
        ASSERT_EQ(stored.size(), 1u);
        const Client& after = stored[0];
        EXPECT_EQ(after.id(), before.id());
        EXPECT_EQ(after.fullName(), "Dane usunięte (RODO)");
        EXPECT_EQ(after.phone(), std::nullopt);
        EXPECT_EQ(after.email(), std::nullopt);
        EXPECT_EQ(after.idDocumentNumber(), std::nullopt);
        EXPECT_EQ(after.notes(), std::nullopt);
        EXPECT_TRUE(after.isDeleted());
        // Erasure raises the version by 100000 rather than by one: a client created at version 1
        // ends at 100001.
        EXPECT_EQ(after.version(), before.version() + 100000);
        EXPECT_EQ(after.createdAt(), before.createdAt());
        // The creation time stays an hour back while the update time is that of the erasure.
        EXPECT_EQ(after.updatedAt(), f.storedNow());
        EXPECT_EQ(after.deviceId(), before.deviceId());
    }
}

TEST(ClientRepository, ErasingTwiceAnonymisesAgainAndIsAuditedTwice)
{
    ClientFixture f;
    const Client before = f.addFullClient();
    f.addVehicle("v1", "WX 1");
    f.addProtocol("p1", before.id(), "v1", ProtocolStatus::finalized);

    EXPECT_EQ(await(f.clients.erase(before.id())), ClientErasureResult::anonymized);
    // The row is already marked deleted, yet a second erasure is accepted: it still finds the
    // client, raises the version again, from 100001 to 200001, and adds its own entry.
    EXPECT_EQ(await(f.clients.erase(before.id())), ClientErasureResult::anonymized);

    EXPECT_EQ(f.all<Client>().at(0).version(), before.version() + 200000);
    const auto audit = f.all<AuditEvent>();
    ASSERT_EQ(audit.size(), 2u);
    EXPECT_EQ(audit[1].details(), kAnonymisedDetail);
}

TEST(ClientRepository, ErasingAnUnknownClientIsRefusedAndWritesNothing)
{
    ClientFixture f;
    // The refusal comes before anything is logged, so a mistyped id leaves no trace of an erasure
    // that did not happen.
    EXPECT_EQ(refusalOf(f.clients.erase("nope")), QString("Klient nope nie istnieje."));
    EXPECT_EQ(f.count("audit_events"), 0);
}

TEST(ClientRepository, AnonymisedClientLeavesTheListsButItsOwnWatchStillShowsIt)
{
    ClientFixture f;
    // Declared after the fixture, so the owner handed to the watches is destroyed before the
    // database they read.
    QObject owner;
    auto* list = f.clients.watchAll(&owner);
    ASSERT_TRUE(waitUntil([&] { return list->hasData(); }));
    EXPECT_TRUE(list->value().empty());

    const Client anna = await(f.clients.create("Anna"));
    // Gives Jan a later change time than Anna, which the expected order of the list depends on.
    f.clock.advanceSecs(10);
    const Client jan = await(f.clients.create("Jan"));
    // Most recently changed first.
    ASSERT_TRUE(waitUntil([&] { return list->value().size() == 2; }));
    EXPECT_EQ(list->value()[0].id(), jan.id());
    EXPECT_EQ(list->value()[1].id(), anna.id());

    auto* one = f.clients.watchById(&owner, anna.id());
    // Waits for a client as well as for data, because the checks further down dereference the
    // optional.
    ASSERT_TRUE(waitUntil([&] { return one->hasData() && one->value().has_value(); }));
    f.addVehicle("v1", "WX 1");
    f.addProtocol("p1", anna.id(), "v1");
    await(f.clients.erase(anna.id()));

    ASSERT_TRUE(waitUntil([&] { return list->value().size() == 1; }));
    EXPECT_EQ(list->value()[0].id(), jan.id());
    // The protocol is what keeps this row in existence. Without it the erasure would delete the
    // row, and the watch would have no client left to show as deleted.
    ASSERT_TRUE(waitUntil([&] { return one->value()->isDeleted(); }));
    EXPECT_EQ(one->value()->fullName(), "Dane usunięte (RODO)");
    EXPECT_EQ(await(f.clients.getById(anna.id())), std::nullopt);
    EXPECT_EQ(await(f.clients.getAll()).size(), 1u);

    // An unknown id still delivers data, namely an empty optional, so a caller can tell "no such
    // client" from "not loaded yet".
    auto* missing = f.clients.watchById(&owner, "nope");
    ASSERT_TRUE(waitUntil([&] { return missing->hasData(); }));
    EXPECT_EQ(missing->value(), std::nullopt);
}

TEST(ClientRepository, ErasureTakesTheNameOutOfReservationTitles)
{
    ClientFixture f;
    f.addVehicle("v1", "WX 1");
    // Stored as "Jan Kowalski" after trimming, which is the text the reservation titles are
    // compared with.
    const Client client = await(f.clients.create("  Jan Kowalski "));
    const DateTime start = DateTime::local(2026, 4, 1, 9, 0);
    ReservationRepository reservations{f.db, f.clock};
    // A title that is just the client's name, spaces around it aside, is replaced by a word for
    // the kind of reservation. A title with more text in it, like the last one, is kept as it was.
    const struct {
        ReservationKind kind;
        const char* title;
        const char* after;
    } cases[] = {
        {ReservationKind::reservation, "Jan Kowalski", "Rezerwacja"},
        {ReservationKind::service, " Jan Kowalski ", "Serwis"},
        {ReservationKind::blocked, "Jan Kowalski", "Niedostępny"},
        {ReservationKind::reservation, "Jan Kowalski na weekend", "Jan Kowalski na weekend"},
    };
    std::vector<QString> ids;
    for (const auto& c : cases) {
        ids.push_back(
            await(reservations.create("v1", c.kind, start, std::nullopt, c.title, client.id()))
                .id());
    }
    EXPECT_TRUE(await(f.clients.isReferenced(client.id())));
    EXPECT_EQ(await(f.clients.erase(client.id())), ClientErasureResult::anonymized);
    for (size_t i = 0; i < ids.size(); ++i) {
        // The reservations outlive the client's data, so each one can still be fetched by its id
        // after the erasure.
        const Reservation r = *await(reservations.getById(ids[i]));
        EXPECT_EQ(r.title(), QString::fromUtf8(cases[i].after)) << cases[i].title;
    }
    const Client other = await(f.clients.create("Anna"));
    EXPECT_FALSE(await(f.clients.isReferenced(other.id())));
    // Nothing the log holds names the client, the erasure's own entry included.
    const auto audit = f.all<AuditEvent>();
    ASSERT_FALSE(audit.empty());
    for (const AuditEvent& event : audit) {
        EXPECT_FALSE(event.details().value_or(QString()).contains("Kowalski"))
            << event.details().value_or(QString()).toStdString();
    }
    // Creating Anna wrote no entry, so the last one is still the erasure's. Comparing the whole
    // text also shows that no warning about earlier entries was appended.
    EXPECT_EQ(audit.back().details(), kReservationsDetail);
}

TEST(ClientRepository, TheErasureEntryWarnsOfEarlierEntriesOnlyWhenOneNamesTheClient)
{
    for (const bool earlierEntry : {false, true}) {
        SCOPED_TRACE(earlierEntry ? "an entry names the client" : "no entry names the client");
        ClientFixture f;
        const Client client = f.addFullClient();
        f.addReservation(client.id(), ReservationStatus::planned);
        AuditLog log{f.db, f.clock};
        // As reservations were audited before their entries left the title out.
        const std::optional<QString> old =
            earlierEntry ? QStringLiteral("rezerwacja: Jan Kowalski") : QStringLiteral("odwołano");
        // Logged under r1, the id of the reservation the fixture inserted. Both variants write an
        // entry here, so only its text, with or without the name, can explain a different result.
        await(log.record(f.db, AuditAction::created, "Reservation", "r1", old));

        await(f.clients.erase(client.id()));

        const auto audit = f.all<AuditEvent>();
        ASSERT_EQ(audit.size(), 2u);
        EXPECT_EQ(audit.back().details(),
                  kReservationsDetail + (earlierEntry ? kEarlierEntriesNote : QString()));
    }
}

namespace {

// How often each text occurs in the raw bytes of the database file and its
// journals (write-ahead log, its index), as UTF-8.
QStringList textsInDatabaseFiles(const RepositoryFixture& f, const QStringList& texts)
{
    // Gets one line per text and file, so a text present in both the database and its log is
    // listed twice. A file that cannot be opened adds nothing, as the journals may be absent;
    // callers therefore also search for texts that have to be found.
    QStringList found;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QString path = f.dir.filePath(QStringLiteral("app.db") + QLatin1String(suffix));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray bytes = file.readAll();
        for (const QString& text : texts) {
            if (const qsizetype n = bytes.count(text.toUtf8())) {
                found << QStringLiteral("%1 in app.db%2 (%3)")
                             .arg(text, QLatin1String(suffix))
                             .arg(n);
            }
        }
    }
    return found;
}

}  // namespace

TEST(ClientRepository, ErasedTextsLeaveNoByteInTheDatabaseFilesWhileOpenAndAfterClosing)
{
    ClientFixture f;
    // These belong to the client that a protocol and a reservation will refer to, the second set
    // to one that nothing refers to, so both ways of erasing are covered.
    const QStringList named{"Krzysztof Kamiński", "604500600", "kk@example.pl", "GHI111222",
                            "zna tylko klucz z pilotem"};
    const QStringList unnamed{"Zofia Wiśniewska", "501222333", "zofia.w@example.pl", "DEF987654",
                              "dzwonić po 16"};
    const Client kept = await(f.clients.create("Adam Zostaje", "700800900"));
    const Client a = await(f.clients.create(named[0], named[1], named[2], named[3], named[4]));
    const Client b =
        await(f.clients.create(unnamed[0], unnamed[1], unnamed[2], unnamed[3], unnamed[4]));
    f.addVehicle("v1", "WX 1");
    f.addProtocol("p1", a.id(), "v1", ProtocolStatus::finalized);
    ReservationRepository reservations{f.db, f.clock};
    // The name is used as the title too, which puts it into a second table that the erasure has to
    // reach.
    await(reservations.create("v1", ReservationKind::reservation, DateTime::local(2026, 4, 1, 9, 0),
                              std::nullopt, named[0], a.id()));
    // Into the file itself, and once more into the write-ahead log beside it.
    await(f.db.select("PRAGMA wal_checkpoint(TRUNCATE)"));
    // The write-ahead log takes whole pages, so adding one more client also copies the
    // neighbouring rows on the changed page.
    await(f.clients.create("Ewa Później"));
    const QStringList erased = named + unnamed;
    // Shows that the search works before its empty result is relied on: ten texts have to give at
    // least ten findings.
    ASSERT_GE(textsInDatabaseFiles(f, erased).size(), erased.size()) << "the fixture stores them";
    // With this setting SQLite overwrites deleted content with zeros; without it the old bytes
    // could stay in the free space of a page.
    EXPECT_EQ(await(f.db.select("PRAGMA secure_delete")).at(0).integer(u"secure_delete"), 1);

    EXPECT_EQ(await(f.clients.erase(a.id())), ClientErasureResult::anonymized);
    EXPECT_EQ(await(f.clients.erase(b.id())), ClientErasureResult::hardDeleted);

    // Nothing checkpoints or closes the database between the erasures and this search, so erase
    // itself has to have removed the bytes from the log as well.
    QStringList left = textsInDatabaseFiles(f, erased);
    EXPECT_TRUE(left.isEmpty()) << left.join("; ").toStdString();
    // What was not erased is still there, readable as before.
    EXPECT_EQ(await(f.clients.getById(kept.id()))->phone(), std::optional<QString>("700800900"));
    // Guards against an empty result that only means the files could not be read.
    EXPECT_FALSE(textsInDatabaseFiles(f, {"Adam Zostaje"}).isEmpty());
    // Closing can move pages from the log into the main file, so the search is repeated on what is
    // left on disk.
    await(f.db.close());
    left = textsInDatabaseFiles(f, erased);
    EXPECT_TRUE(left.isEmpty()) << left.join("; ").toStdString();
}
