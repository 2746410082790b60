/*
 * Runs ProtocolRepository on a real database in a temporary folder, with a clock, a secret store
 * and a first-protocol marker that the tests control. A protocol goes from numbered draft, through
 * finalize, which checks the two files and writes status, audit entries and seal together, to
 * amendments that each add a seal. Tests make rows either through the repository or directly in
 * the tables; direct rows skip its checks, audit and seals, which allows states such as two
 * returns for one handover. Failures are provoked with SQL triggers, and the tests then check that
 * nothing was half written. The last part compares the open handovers chosen by the database, and
 * their watches, with a plain selection in memory.
 */
#include "store/integrity/DeviceIdentity.h"
#include "store/integrity/DeviceKeyStore.h"
#include "store/integrity/SealChainService.h"
#include "store/records/Companions.h"
#include "store/records/Domain.h"
#include "store/repositories/DamageMarkerRepository.h"
#include "store/repositories/FirstProtocolMarker.h"
#include "store/repositories/PhotoRepository.h"
#include "store/repositories/ProtocolRepository.h"
#include "store/schema/AppDatabase.h"
#include "store/sql/RowWriter.h"
#include "store/sql/SingleRow.h"
#include "support/Await.h"
#include "support/RecordingFirstProtocolMarker.h"
#include "support/MemorySecretStore.h"
#include "support/Printers.h"
#include "support/RecordFactory.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <functional>
#include <type_traits>

using namespace welmora;
using namespace welmora::store;
using test::await;
using test::waitUntil;

// The two files of finalize cannot be passed the wrong way round, nor as bare texts.
static_assert(std::is_invocable_v<decltype(&ProtocolRepository::finalize), ProtocolRepository&,
                                  QString, SignaturePngPath, PdfPath, std::optional<DateTime>>);
// The fourth argument is spelled out here although the calls below leave it out: default arguments
// do not count when a function is called through a member pointer.
static_assert(!std::is_invocable_v<decltype(&ProtocolRepository::finalize), ProtocolRepository&,
                                   QString, PdfPath, SignaturePngPath, std::optional<DateTime>>);
// Holds as long as neither path type can be made from a QString implicitly; dropping explicit from
// their constructors would break it.
static_assert(!std::is_invocable_v<decltype(&ProtocolRepository::finalize), ProtocolRepository&,
                                   QString, QString, QString, std::optional<DateTime>>);

namespace {

// The clock stands at this moment until a test moves it, so tests can expect exact times and equal
// created and updated moments. It is well inside 2026 in every time zone, so the year in a
// document number is not in doubt.
const DateTime kNow = DateTime::utcTime(2026, 3, 14, 10, 0, 0);

// Everything a repository needs, new for each test. The order of the members matters: each is
// built from references to those above it, and destruction runs the other way, so the repository
// goes before the database and the database before its folder.
struct RepoFixture {
    test::TempDataDir dir;
    AppDatabase db{dir.dataDir()};
    ManualClock clock{kNow};
    welmora::test::MemorySecretStore secrets;
    DeviceKeyStore keys{secrets};
    DeviceIdentity identity{dir.dataDir()};
    SealChainService seals{db, keys, identity, clock, dir.dataDir()};
    // Counts the notes started and finished, and holds them back while hold is set. This lets a
    // test tell a note that was merely started from one that finalize waited for.
    test::RecordingFirstProtocolMarker marker;
    ProtocolRepository repo{db, clock, identity, seals, marker, dir.dataDir()};
    QString tag;

    RepoFixture()
    {
        // The client and the vehicle that nearly all protocols below refer to as c1 and v1.
        await(insertRow(db, ClientsCompanion::insert("c1", kNow, kNow, "Jan Kowalski")));
        await(insertRow(db, VehiclesCompanion::insert("v1", kNow, kNow, "WX 12345")));
        // The tag belongs to the device identity made for this fixture, so expected numbers cannot
        // be written out in full and use "{tag}" instead.
        tag = await(repo.deviceTag());
        // Held, so that a closing that waited for the marker would never return.
        marker.hold = true;
    }
    // A first-protocol note still running would outlive its marker.
    ~RepoFixture()
    {
        // The hold has to be lifted before waiting, or a note that was started could not finish.
        // The body of a destructor runs before the members are destroyed, so the marker is still
        // there for it.
        marker.hold = false;
        waitUntil([this] { return marker.finished == marker.started; });
    }

    // "{tag}" stands for this device's tag.
    QString withTag(QString text) const { return text.replace(QStringLiteral("{tag}"), tag); }

    // Sets just the required columns. Without a status the row counts as a draft, which the tests
    // of returns and amendments use.
    static ProtocolsCompanion row(const QString& id, const QString& number,
                                  ProtocolKind kind = ProtocolKind::issue)
    {
        return ProtocolsCompanion::insert(id, kNow, kNow, "v1", "c1", kind, number);
    }
    // A closed handover as the phone would send it (no seal).
    static ProtocolsCompanion closedIssue(const QString& id, const QString& number)
    {
        return row(id, number).setStatus(ProtocolStatus::finalized).setFinalizedAt(kNow);
    }
    // Goes past the repository: no number is chosen, no audit entry is written and no seal is
    // made.
    void insert(const ProtocolsCompanion& values) { await(insertRow(db, values)); }

    // The statement must name its result column n, as in "SELECT COUNT(*) AS n".
    qint64 count(const QString& sql, SqlArgs args = {})
    {
        return await(db.select(sql, std::move(args))).at(0).integer(u"n");
    }
    // Ordered by rowid and not by time: the clock stands still, so entries written by one call can
    // carry the same moment, and the row order still tells which came first.
    std::vector<AuditEvent> auditOf(const QString& id)
    {
        SqlArgs args{id};
        return readRows<AuditEvent>(await(db.select(
            QStringLiteral("SELECT * FROM audit_events WHERE entity_id = ? ORDER BY rowid"),
            args)));
    }
    // In the order of the chain, so that index 0 is the seal of the closing and the amendments
    // follow.
    std::vector<ProtocolSeal> sealsOf(const QString& id)
    {
        SqlArgs args{id};
        return readRows<ProtocolSeal>(await(db.select(
            QStringLiteral("SELECT * FROM protocol_seals WHERE protocol_id = ? ORDER BY sequence"),
            args)));
    }
    // Names no changed tables. It serves for triggers and for changes made behind the program's
    // back; a statement that a watch has to notice passes its table name to db.execute itself.
    void execute(const QString& sql) { await(db.execute(sql, {}, {})); }

    // Makes the missing folders first. An existing file is truncated, which is how a photo is
    // altered after it was sealed. Returns the full path, the form finalize accepts.
    QString writeFile(const QString& relative, const QByteArray& content)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    // The path is stored exactly as given, without looking at the file, so a row can point to a
    // missing file or to one outside the protocol's folder.
    void addPhoto(const QString& protocolId, const QString& path)
    {
        await(insertRow(db, PhotosCompanion::insert(newId(), kNow, kNow, protocolId, path,
                                                    QString(64, QLatin1Char('0')), kNow)));
    }

    // The signature image and the PDF that closing a protocol needs, in its folder.
    std::pair<SignaturePngPath, PdfPath> closingFiles(const QString& protocolId)
    {
        // The year agrees with kNow, but finalize does not insist on it: a PDF under 2027 is
        // accepted further down. What counts is the folder named after the protocol.
        const QString folder = QStringLiteral("photos/2026/%1/").arg(protocolId);
        return {SignaturePngPath(writeFile(folder + QStringLiteral("podpis.png"), "png")),
                PdfPath(writeFile(folder + QStringLiteral("wydanie.pdf"), "%PDF"))};
    }

    // A closed handover made through the repository, with its seal.
    Protocol finalizedIssue()
    {
        // Each call makes a new draft with its own files and closes it, leaving four audit entries
        // and one seal.
        const Protocol draft = await(repo.createIssueDraft("c1", "v1"));
        auto [signature, pdf] = closingFiles(draft.id());
        return await(repo.finalize(draft.id(), signature, pdf));
    }
};

// The message of the DomainValidationException that `fn` raises.
template <class F>
QString refusal(F fn)
{
    // Turns the outcome into text, so that a table of cases can compare one string. An exception
    // of another type gets a prefix and an accepted call gives "no error", so neither can pass for
    // an expected refusal.
    try {
        fn();
    } catch (const DomainValidationException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("other error: ") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("no error");
}

// "a, b, c": readable in a failure message.
std::string idsOf(const std::vector<Protocol>& protocols)
{
    // Keeps the order of the list, so comparing two such texts checks the order as well as the
    // members.
    QStringList ids;
    for (const Protocol& p : protocols) {
        ids << p.id();
    }
    return ids.join(QStringLiteral(", ")).toStdString();
}

std::string joined(const QStringList& ids)
{
    return ids.join(QStringLiteral(", ")).toStdString();
}

const QString kExhausted = QStringLiteral(
    "Nie można nadać kolejnego numeru dokumentu — licznik osiągnął największą możliwą wartość.");

}  // namespace

// ---- Document numbers ----

TEST(ProtocolRepository, NextDocumentNumberTable)
{
    // A deleted row here is one that is marked deleted and still in the table, unlike a draft
    // removed by deleteDraft.
    struct Existing {
        const char* number;
        bool deleted = false;
    };
    struct Case {
        const char* name;
        std::vector<Existing> existing;
        ProtocolKind kind;
        const char* expected;  // or the refusal's message
    };
    // The next number is one more than the highest sequence with the same prefix, year and device
    // tag, padded to four digits. In the case of other forms, reading "+8" as 8 would give 0009
    // and reading "0009/x" as 9 would give 0010; both are passed over, so 0002 leads to 0003. The
    // largest 64-bit value, 9223372036854775807, is a valid sequence without a successor and is
    // refused, while a longer one cannot be read and is skipped.
    const std::vector<Case> cases = {
        {"first of the year", {}, ProtocolKind::issue, "WYD/2026/0001-{tag}"},
        {"second", {{"WYD/2026/0001-{tag}"}}, ProtocolKind::issue, "WYD/2026/0002-{tag}"},
        {"a return starts at one under its own prefix",
         {{"WYD/2026/0001-{tag}"}, {"WYD/2026/0002-{tag}"}},
         ProtocolKind::return_,
         "ZWR/2026/0001-{tag}"},
        {"another device's numbers are not counted",
         {{"WYD/2026/0007-0000ABCD"}},
         ProtocolKind::issue,
         "WYD/2026/0001-{tag}"},
        {"another year's numbers are not counted",
         {{"WYD/2025/0005-{tag}"}},
         ProtocolKind::issue,
         "WYD/2026/0001-{tag}"},
        {"a deleted row keeps its number",
         {{"WYD/2026/0003-{tag}", true}},
         ProtocolKind::issue,
         "WYD/2026/0004-{tag}"},
        {"9999 is followed by five digits",
         {{"WYD/2026/9999-{tag}"}},
         ProtocolKind::issue,
         "WYD/2026/10000-{tag}"},
        {"numbers of another form are skipped",
         {{"WYD/2026/abc-{tag}"},
          {"WYD/2026/-{tag}"},
          {"WYD/2026/0009/x-{tag}"},
          {"WYD/2026/+8-{tag}"},
          {"WYD/2026/0002-{tag}"}},
         ProtocolKind::issue,
         "WYD/2026/0003-{tag}"},
        {"a sequence beyond 64 bits is skipped",
         {{"WYD/2026/99999999999999999999-{tag}"}, {"WYD/2026/0003-{tag}"}},
         ProtocolKind::issue,
         "WYD/2026/0004-{tag}"},
        {"one below the largest value still gets a number",
         {{"WYD/2026/9223372036854775806-{tag}"}},
         ProtocolKind::issue,
         "WYD/2026/9223372036854775807-{tag}"},
        {"the largest value has no successor",
         {{"WYD/2026/9223372036854775807-{tag}"}},
         ProtocolKind::issue,
         "Nie można nadać kolejnego numeru dokumentu — licznik osiągnął największą możliwą "
         "wartość."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new database for each case; rows left by the previous one would count towards the
        // number.
        RepoFixture f;
        int n = 0;
        for (const Existing& e : c.existing) {
            // The ids p1, p2 and so on just have to differ. The tag is filled in both here and in
            // the expected text, so that the rows count as this device's own.
            f.insert(RepoFixture::row(QStringLiteral("p%1").arg(++n), f.withTag(e.number))
                         .setIsDeleted(e.deleted));
        }
        QString result;
        try {
            // Static, and given the database, the moment and the tag, so it can be tried without
            // creating a draft.
            result = await(ProtocolRepository::nextDocumentNumber(f.db, c.kind, kNow, f.tag));
        } catch (const DomainValidationException& e) {
            // A refusal lands in the same string as a number, which lets one comparison serve both
            // kinds of case.
            result = e.message();
        }
        EXPECT_EQ(result, f.withTag(c.expected));
    }
}

TEST(ProtocolRepository, DraftsAreNumberedInTurnAndADeletedLastDraftFreesItsNumber)
{
    RepoFixture f;
    const Protocol first = await(f.repo.createIssueDraft("c1", "v1"));
    const Protocol second = await(f.repo.createIssueDraft("c1", "v1"));
    EXPECT_EQ(first.documentNumber(), f.withTag("WYD/2026/0001-{tag}"));
    EXPECT_EQ(second.documentNumber(), f.withTag("WYD/2026/0002-{tag}"));
    // The tag in the numbers is derived from the device id, so it can be computed again from the
    // identity.
    EXPECT_EQ(f.tag, deviceTag(await(f.identity.deviceId())));

    EXPECT_EQ(first.kind(), ProtocolKind::issue);
    EXPECT_EQ(first.status(), ProtocolStatus::draft);
    EXPECT_EQ(first.version(), 1);
    EXPECT_TRUE(first.createdAt().isAtSameMomentAs(kNow));
    EXPECT_EQ(first.createdAt(), first.updatedAt());
    // Each optional counts as true when it holds a value, so a single filled field would fail
    // this.
    EXPECT_FALSE(first.mileageKm() || first.fuelLevel() || first.relatedProtocolId());
    const auto audit = f.auditOf(first.id());
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0].action(), AuditAction::created);
    EXPECT_EQ(audit[0].entityType(), "Protocol");
    EXPECT_EQ(audit[0].details(), QString("wydanie"));

    // Removes the row itself. The highest sequence left is 0001, so the next draft gets 0002
    // again. A row that is merely marked deleted would keep its number taken, as the table above
    // shows.
    await(f.repo.deleteDraft(second.id()));
    const Protocol third = await(f.repo.createIssueDraft("c1", "v1"));
    EXPECT_EQ(third.documentNumber(), second.documentNumber());
}

TEST(ProtocolRepository, JustAfterMidnightOnNewYearInWarsawTheNumberCarriesTheUtcYear)
{
    RepoFixture f;
    // The number uses the UTC year, which is still 2026 here. File folders follow another rule:
    // ProtocolFileStore takes the year in the zone of the moment it is given, so the two can
    // differ around New Year.
    f.clock.set(DateTime::local(2027, 1, 1, 0, 30));  // 2026-12-31 23:30 UTC
    EXPECT_EQ(await(f.repo.createIssueDraft("c1", "v1")).documentNumber(),
              f.withTag("WYD/2026/0001-{tag}"));
    // One hour later the UTC year has changed too, and the sequence starts again at 0001.
    f.clock.set(DateTime::local(2027, 1, 1, 1, 30));  // 2027-01-01 00:30 UTC
    EXPECT_EQ(await(f.repo.createIssueDraft("c1", "v1")).documentNumber(),
              f.withTag("WYD/2027/0001-{tag}"));
}

TEST(ProtocolRepository, OverflowingCounterIsRefusedAndWritesNothing)
{
    RepoFixture f;
    f.insert(RepoFixture::row("p1", f.withTag("WYD/2026/9223372036854775807-{tag}")));
    EXPECT_EQ(refusal([&] { await(f.repo.createIssueDraft("c1", "v1")); }), kExhausted);
    // Just the row inserted above.
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM protocols"), 1);
    // That row was inserted directly and has no created entry, so zero means the refused call
    // wrote none.
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM audit_events"), 0);
}

TEST(ProtocolRepository, FailedCreatedEntryLeavesNoDraftAndARetryTakesTheSameNumber)
{
    RepoFixture f;
    // Makes every audit entry fail. The draft and its created entry belong to one transaction, so
    // the failing entry has to take the protocol row with it.
    f.execute(
        "CREATE TRIGGER test_audit_down BEFORE INSERT ON audit_events "
        "BEGIN SELECT RAISE(ABORT, 'audit down'); END");
    EXPECT_THROW(await(f.repo.createIssueDraft("c1", "v1")), SqlException);
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM protocols"), 0);

    f.execute("DROP TRIGGER test_audit_down");
    const Protocol draft = await(f.repo.createIssueDraft("c1", "v1"));
    // Numbers are worked out from the stored rows and not from a separate counter, so the failed
    // attempt used none up.
    EXPECT_EQ(draft.documentNumber(), f.withTag("WYD/2026/0001-{tag}"));
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM protocols"), 1);
    EXPECT_EQ(f.auditOf(draft.id()).size(), 1u);
}

// ---- Returns ----

TEST(ProtocolRepository, CreateReturnDraftRefusesInTurnThenSucceeds)
{
    RepoFixture f;
    // The AAAAAAAA tags stand for another device, so these rows do not affect the numbers given
    // out here.
    f.insert(f.closedIssue("issue", "WYD/2026/0001-AAAAAAAA"));
    f.insert(RepoFixture::row("issueDraft", "WYD/2026/0002-AAAAAAAA"));
    // A return draft: refused as not an issue before its status is looked at.
    f.insert(RepoFixture::row("ret", "ZWR/2026/0001-AAAAAAAA", ProtocolKind::return_)
                 .setRelatedProtocolId(QString("issue")));

    struct Case {
        const char* issueId;
        QString message;
    };
    // The checks run in the order of these cases: the protocol exists, it is a handover, it is
    // closed, it has no return yet. "ret" would fail both the second and the third, and its
    // message shows that the kind is looked at first.
    const Case cases[] = {
        {"nope", "Protokół nope nie istnieje."},
        {"ret", "Zwrot można otworzyć tylko dla protokołu typu \"wydanie\"."},
        {"issueDraft",
         "Nie można rozpocząć zwrotu — wydanie nie zostało jeszcze zamknięte (podpisane)."},
        {"issue", "Dla tego wydania istnieje już protokół zwrotu (ZWR/2026/0001-AAAAAAAA)."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal([&] { await(f.repo.createReturnDraft(c.issueId)); }), c.message)
            << c.issueId;
    }
    // None of the refusals added a row.
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM protocols"), 3);

    // With the return draft gone the same handover can be returned again, which the last case
    // above still refused.
    await(f.repo.deleteDraft("ret"));
    const Protocol ret = await(f.repo.createReturnDraft("issue"));
    EXPECT_EQ(ret.kind(), ProtocolKind::return_);
    EXPECT_EQ(ret.status(), ProtocolStatus::draft);
    EXPECT_EQ(ret.relatedProtocolId(), QString("issue"));
    // The client and the vehicle are taken from the handover; the caller passes only its id.
    EXPECT_EQ(ret.clientId(), "c1");
    EXPECT_EQ(ret.vehicleId(), "v1");
    // Starts at 0001: returns are counted apart from handovers, and the other device's return had
    // its own tag.
    EXPECT_EQ(ret.documentNumber(), f.withTag("ZWR/2026/0001-{tag}"));
    const auto audit = f.auditOf(ret.id());
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0].details(), QString("zwrot dla wydania WYD/2026/0001-AAAAAAAA"));
}

TEST(ProtocolRepository, ReturnIgnoresDeletedReturnsAndFailsOnTwoLiveOnes)
{
    RepoFixture f;
    f.insert(f.closedIssue("issue", "WYD/2026/0001-AAAAAAAA"));
    // The row is still in the table, so the search for an existing return has to leave out those
    // marked deleted.
    f.insert(RepoFixture::row("gone", "ZWR/2026/0001-AAAAAAAA", ProtocolKind::return_)
                 .setRelatedProtocolId(QString("issue"))
                 .setIsDeleted(true));
    EXPECT_NO_THROW(await(f.repo.createReturnDraft("issue")));

    f.insert(f.closedIssue("issue2", "WYD/2026/0002-AAAAAAAA"));
    // The repository would refuse the second return, so both are inserted directly.
    for (const char* id : {"r1", "r2"}) {
        f.insert(RepoFixture::row(id, QStringLiteral("ZWR/2026/%1-AAAAAAAA").arg(id),
                                  ProtocolKind::return_)
                     .setRelatedProtocolId(QString("issue2")));
    }
    // The search expects one live return at most. With two it fails instead of picking one, and
    // with an exception that is not the refusal a user would normally read.
    EXPECT_THROW(await(f.repo.createReturnDraft("issue2")), TooManyRowsException);
}

// ---- Drafts ----

TEST(ProtocolRepository, UpdateDraftWritesAllFiveAndNoneClears)
{
    RepoFixture f;
    const Protocol draft = await(f.repo.createIssueDraft("c1", "v1"));
    // Moves the clock so that the updated moment can be told from the created one, which has to
    // stay.
    f.clock.advanceSecs(60);
    const DateTime due = DateTime::utcTime(2026, 3, 20, 12, 0, 0);
    // All five values are written at every call, so a caller that changes one field has to pass
    // the others again to keep them.
    const Protocol filled =
        await(f.repo.updateDraft(draft.id(), {.mileageKm = 120500,
                                              .fuelLevel = QString("1/2"),
                                              .equipmentNotes = QString("koło zapasowe"),
                                              .damageNotes = QString("rysa na zderzaku"),
                                              .expectedReturnAt = due}));
    EXPECT_EQ(filled.version(), 2);
    EXPECT_TRUE(filled.updatedAt().isAtSameMomentAs(kNow.addSecs(60)));
    EXPECT_EQ(filled.createdAt(), draft.createdAt());
    EXPECT_EQ(filled.mileageKm(), 120500);
    EXPECT_EQ(filled.fuelLevel(), QString("1/2"));
    EXPECT_EQ(filled.equipmentNotes(), QString("koło zapasowe"));
    EXPECT_EQ(filled.damageNotes(), QString("rysa na zderzaku"));
    ASSERT_TRUE(filled.expectedReturnAt());
    EXPECT_TRUE(filled.expectedReturnAt()->isAtSameMomentAs(due));

    // Empty conditions are not "no change": each field is cleared and the version still goes up.
    const Protocol cleared = await(f.repo.updateDraft(draft.id(), {}));
    EXPECT_EQ(cleared.version(), 3);
    EXPECT_FALSE(cleared.mileageKm() || cleared.fuelLevel() || cleared.equipmentNotes() ||
                 cleared.damageNotes() || cleared.expectedReturnAt());
    EXPECT_EQ(cleared.documentNumber(), draft.documentNumber());
    EXPECT_EQ(cleared.status(), ProtocolStatus::draft);
    EXPECT_EQ(f.auditOf(draft.id()).size(), 1u);  // edits are not audited
}

TEST(ProtocolRepository, UpdateDraftRefusals)
{
    RepoFixture f;
    f.insert(f.closedIssue("closed", "WYD/2026/0001-AAAAAAAA"));
    const Protocol draft = await(f.repo.createIssueDraft("c1", "v1"));
    // Texts exactly at the two limits. They are accepted as they are and refused with one more
    // character.
    const QString n300(300, QLatin1Char('x'));
    const QString n5000(5000, QLatin1Char('x'));
    struct Case {
        QString id;
        DraftConditions conditions;
        QString message;  // empty: accepted
    };
    // The accepted case comes last and fills the three texts to their limits. In the case before
    // it the fuel level is 301 characters with its leading space, although trimming would bring it
    // to 300.
    const Case cases[] = {
        {"nope", {}, "Protokół nope nie istnieje."},
        {"closed",
         {},
         "Protokół WYD/2026/0001-AAAAAAAA jest zamknięty. Aby udokumentować zmianę, dodaj "
         "korektę."},
        {draft.id(), {.fuelLevel = n300 + "x"}, "Poziom paliwa jest za długie (maks. 300 znaków)."},
        {draft.id(),
         {.equipmentNotes = n5000 + "x"},
         "Wyposażenie jest za długie (maks. 5000 znaków)."},
        {draft.id(),
         {.damageNotes = n5000 + "x"},
         "Opis uszkodzeń jest za długie (maks. 5000 znaków)."},
        // The fuel level is checked first; the texts are measured untrimmed.
        {draft.id(),
         {.fuelLevel = " " + n300, .damageNotes = n5000 + "x"},
         "Poziom paliwa jest za długie (maks. 300 znaków)."},
        {draft.id(), {.fuelLevel = n300, .equipmentNotes = n5000, .damageNotes = n5000}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal([&] { await(f.repo.updateDraft(c.id, c.conditions)); }),
                  c.message.isEmpty() ? QString("no error") : c.message)
            << c.message.toStdString();
    }
    // The draft began at version 1 and one call was accepted; a refused call that wrote anything
    // would have raised the version further.
    EXPECT_EQ(await(f.repo.getById(draft.id())).version(), 2);  // only the accepted one wrote
}

TEST(ProtocolRepository, DeleteDraftRemovesRowsAndOnlyPhotoFilesInsideTheDataDirectory)
{
    RepoFixture f;
    const Protocol draft = await(f.repo.createIssueDraft("c1", "v1"));
    const QString folder = QStringLiteral("photos/2026/%1/").arg(draft.id());
    const QString kept = f.writeFile(folder + "a.jpg", "a");
    // No such file is made: deleting the draft has to cope with a photo that is already gone.
    const QString missing = f.dir.filePath(folder + "b.jpg");
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("outside.jpg");
    {
        // The inner block closes the file, so its content is on the disk before the paths are
        // tried.
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // Inside by its text, outside once ".." is applied.
    const QString escaping =
        f.dir.filePath(folder + "../../../" + QDir(f.dir.path()).relativeFilePath(outside));
    // Proves that the path really reaches the outside file. Otherwise that file would survive
    // simply because the path was wrong.
    ASSERT_TRUE(QFileInfo::exists(escaping));
    // Of another support directory, climbing back to the database; another
    // protocol's file; the database itself.
    const QString climbing = QStringLiteral("/x/photos/../app.db");
    const QString otherProtocol = f.writeFile("photos/2026/inny/c.jpg", "c");
    const QString database = f.dir.filePath("app.db");
    ASSERT_TRUE(QFileInfo::exists(database));
    // All seven rows belong to the draft, so their paths are all candidates for removal; just the
    // first names an existing file in the draft's own folder.
    for (const QString& path :
         {kept, missing, outside, escaping, climbing, otherProtocol, database}) {
        f.addPhoto(draft.id(), path);
    }
    await(insertRow(f.db,
                    DamageMarkersCompanion::insert(newId(), kNow, kNow, draft.id(), DamageView::top,
                                                   DamageKind::dent, 0.5, 0.5)));
    // Lies in the same folder but has no photo row.
    const QString signature = f.writeFile(folder + "podpis.png", "png");

    await(f.repo.deleteDraft(draft.id()));

    SqlArgs id{draft.id()};
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM protocols WHERE id = ?", id), 0);
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM photos WHERE protocol_id = ?", id), 0);
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM damage_markers WHERE protocol_id = ?", id), 0);
    // The one file that is removed.
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_TRUE(QFileInfo::exists(outside));
    // Files are removed by their photo rows and not by emptying the folder, so the signature
    // stays.
    EXPECT_TRUE(QFileInfo::exists(signature));
    // Lying under photos is not enough: the file has to be in the folder of the protocol being
    // deleted.
    EXPECT_TRUE(QFileInfo::exists(otherProtocol));
    EXPECT_TRUE(QFileInfo::exists(database));
    EXPECT_EQ(f.auditOf(draft.id()).size(), 1u);  // the created entry stays
}

TEST(ProtocolRepository, DeleteDraftRefusals)
{
    RepoFixture f;
    f.insert(f.closedIssue("closed", "WYD/2026/0001-AAAAAAAA"));
    // The closed row has no seal, so its status alone is enough for the refusal.
    EXPECT_EQ(refusal([&] { await(f.repo.deleteDraft("closed")); }),
              "Nie można usunąć zamkniętego protokołu.");
    EXPECT_EQ(refusal([&] { await(f.repo.deleteDraft("nope")); }), "Protokół nope nie istnieje.");
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM protocols"), 1);
}

// ---- Closing and amendments ----

TEST(ProtocolRepository, FinalizeClosesSealsAndAuditsInOneGo)
{
    RepoFixture f;
    const Protocol draft = await(f.repo.createIssueDraft("c1", "v1"));
    // Separates the closing moment from the creation moment, so that the check of finalizedAt
    // below means something.
    f.clock.advanceSecs(300);
    const QString signature = f.writeFile("photos/2026/" + draft.id() + "/podpis.png", "png");
    const QString pdf = f.writeFile("photos/2026/" + draft.id() + "/wydanie.pdf", "%PDF");

    const Protocol closed =
        await(f.repo.finalize(draft.id(), SignaturePngPath(signature), PdfPath(pdf)));
    // The marker is being held, so a finalize that waited for it would not have returned and this
    // line would not be reached.
    EXPECT_EQ(f.marker.started, 1);
    EXPECT_EQ(f.marker.finished, 0);  // started, not awaited

    EXPECT_EQ(closed.status(), ProtocolStatus::finalized);
    EXPECT_EQ(closed.signaturePngPath(), signature);
    EXPECT_EQ(closed.pdfPath(), pdf);
    ASSERT_TRUE(closed.finalizedAt());
    EXPECT_TRUE(closed.finalizedAt()->isAtSameMomentAs(kNow.addSecs(300)));
    // Both moments come out equal, with one version step: closing is a single change of the row.
    EXPECT_EQ(*closed.finalizedAt(), closed.updatedAt());
    EXPECT_EQ(closed.version(), draft.version() + 1);

    const auto audit = f.auditOf(draft.id());
    // The created entry of the draft, then three written by the closing in this fixed order.
    ASSERT_EQ(audit.size(), 4u);
    EXPECT_EQ(audit[1].action(), AuditAction::finalized);
    EXPECT_EQ(audit[2].action(), AuditAction::signed_);
    EXPECT_EQ(audit[3].action(), AuditAction::exported);
    EXPECT_FALSE(audit[1].details() || audit[2].details());
    EXPECT_EQ(audit[3].details(), draft.documentNumber());

    const auto seals = f.sealsOf(draft.id());
    ASSERT_EQ(seals.size(), 1u);
    // The first seal in a new database gets sequence 0.
    EXPECT_EQ(seals[0].sequence(), 0);
    EXPECT_EQ(seals[0].kind(), SealKind::seal);

    // A second closing is refused although its files are in order, and it does not start the
    // marker again: the count at the end is still 1.
    EXPECT_EQ(refusal([&] {
                  await(f.repo.finalize(draft.id(), SignaturePngPath(signature), PdfPath(pdf)));
              }),
              "Protokół " + draft.id() + " jest już zamknięty.");
    // Lifting the hold lets the waiting note run to its end, which takes a turn of the event loop
    // and hence waitUntil.
    f.marker.hold = false;
    EXPECT_TRUE(waitUntil([&] { return f.marker.finished == 1; }));
    EXPECT_EQ(f.marker.started, 1);
}

TEST(ProtocolRepository, FailureWhileSealingRollsBackTheClosingOrTheAmendment)
{
    RepoFixture f;
    const Protocol draft = await(f.repo.createIssueDraft("c1", "v1"));
    // Lets everything up to the seal succeed, so the status and the audit entries have already
    // been written when the closing fails and have to be rolled back.
    f.execute(
        "CREATE TRIGGER test_seal_down BEFORE INSERT ON protocol_seals "
        "BEGIN SELECT RAISE(ABORT, 'seal down'); END");
    auto [signature, pdf] = f.closingFiles(draft.id());
    EXPECT_THROW(await(f.repo.finalize(draft.id(), signature, pdf)), SqlException);
    const Protocol after = await(f.repo.getById(draft.id()));
    // Compares the whole record, version and updated moment included, not just the status.
    EXPECT_EQ(after, draft);
    EXPECT_EQ(f.auditOf(draft.id()).size(), 1u);
    EXPECT_TRUE(f.sealsOf(draft.id()).empty());
    // The marker is for protocols that were really closed, so a closing that was rolled back must
    // not start it.
    EXPECT_EQ(f.marker.started, 0);

    // The trigger has to go for a while, because the amendment part needs a protocol that was
    // closed and sealed. It is then put back under the same name.
    f.execute("DROP TRIGGER test_seal_down");
    // A new protocol; the first one stays a draft.
    const Protocol closed = f.finalizedIssue();
    f.execute(
        "CREATE TRIGGER test_seal_down BEFORE INSERT ON protocol_seals "
        "BEGIN SELECT RAISE(ABORT, 'seal down'); END");
    EXPECT_THROW(await(f.repo.addAmendment(closed.id(), "powód", "Anna", "opis")), SqlException);
    EXPECT_TRUE(await(f.repo.getAmendments(closed.id())).empty());
    // No amended entry was added: the amendment, its audit entry and its seal stand or fall
    // together.
    EXPECT_EQ(f.auditOf(closed.id()).size(), 4u);  // created, finalized, signed, exported
    EXPECT_EQ(f.sealsOf(closed.id()).size(), 1u);
}

TEST(ProtocolRepository, UnavailableSecretStoreFailsFinalizeBeforeAnythingIsWritten)
{
    RepoFixture f;
    const Protocol draft = await(f.repo.createIssueDraft("c1", "v1"));
    // Sealing needs the device's signing key, which is kept in the secret store. When it cannot be
    // read, finalize fails with SigningKeyException and the draft stays as it was, so it can be
    // closed later.
    f.secrets.failReadsWith("Magazyn kluczy jest zablokowany.");
    auto [signature, pdf] = f.closingFiles(draft.id());
    EXPECT_THROW(await(f.repo.finalize(draft.id(), signature, pdf)), SigningKeyException);
    EXPECT_EQ(await(f.repo.getById(draft.id())), draft);
    EXPECT_EQ(f.auditOf(draft.id()).size(), 1u);
    EXPECT_TRUE(f.sealsOf(draft.id()).empty());
}

TEST(ProtocolRepository, FinalizeRefusesFilesThatAreNotThoseOfTheProtocol)
{
    RepoFixture f;
    const Protocol draft = await(f.repo.createIssueDraft("c1", "v1"));
    const Protocol other = await(f.repo.createIssueDraft("c1", "v1"));
    // A valid pair. Each case below replaces one of the two, so the message also shows which file
    // was refused.
    const auto [goodSignature, goodPdf] = f.closingFiles(draft.id());
    const QString folder = QStringLiteral("photos/2026/") + draft.id();
    QTemporaryDir outside;
    const QString outsideFile = outside.filePath(QStringLiteral("wydanie.pdf"));
    // Just has to exist, so that the refusal is about the place and not about a missing file.
    QFile(outsideFile).open(QIODevice::WriteOnly);
    const QString linked = f.dir.filePath(folder + QStringLiteral("/link.pdf"));
    // By its own path the link lies in the protocol's folder, but its target does not. The check
    // has to follow links before it compares folders.
    ASSERT_TRUE(QFile::link(outsideFile, linked));
    // A folder with the name of an image: existing is not enough, it has to be a file.
    QDir().mkpath(f.dir.filePath(folder + QStringLiteral("/folder.png")));

    // The refusal repeats the path exactly as it was passed, even when it is empty or relative.
    const QString signatureRefused = QStringLiteral(
        "Nie można zamknąć protokołu: obraz podpisu (%1) nie jest istniejącym plikiem w "
        "folderze tego protokołu.");
    const QString pdfRefused = QStringLiteral(
        "Nie można zamknąć protokołu: plik PDF (%1) nie jest istniejącym plikiem w folderze "
        "tego protokołu.");
    struct Case {
        const char* name;
        QString signature;
        QString pdf;
        QString message;
    };
    const QString missing = f.dir.filePath(folder + QStringLiteral("/brak.png"));
    // Exists inside the data folder but outside the folder of any protocol.
    const QString elsewhere = f.writeFile(QStringLiteral("podpis.png"), "png");
    const QString ofOther =
        f.writeFile(QStringLiteral("photos/2026/%1/podpis.png").arg(other.id()), "png");
    // Also the target of the last case: from photos/2026/id, "../../2026/id/../wydanie.pdf" comes
    // to photos/2026/wydanie.pdf. That path begins with the protocol's folder and names an
    // existing file, and is still refused.
    const QString inYearFolder = f.writeFile(QStringLiteral("photos/2026/wydanie.pdf"), "%PDF");
    const QString folderPng = f.dir.filePath(folder + QStringLiteral("/folder.png"));
    // The relative path names the very file that is accepted by its full path, so finalize demands
    // full paths and does not complete them itself.
    const Case cases[] = {
        {"signature names no file", missing, goodPdf.value, signatureRefused.arg(missing)},
        {"signature empty", QString(), goodPdf.value, signatureRefused.arg(QString())},
        {"signature is a folder", folderPng, goodPdf.value, signatureRefused.arg(folderPng)},
        {"signature in the support directory, not the folder", elsewhere, goodPdf.value,
         signatureRefused.arg(elsewhere)},
        {"signature of another protocol", ofOther, goodPdf.value, signatureRefused.arg(ofOther)},
        {"relative signature path", folder + QStringLiteral("/podpis.png"), goodPdf.value,
         signatureRefused.arg(folder + QStringLiteral("/podpis.png"))},
        {"PDF outside the support directory", goodSignature.value, outsideFile,
         pdfRefused.arg(outsideFile)},
        {"PDF through a link that leads outside", goodSignature.value, linked,
         pdfRefused.arg(linked)},
        {"PDF in the year folder", goodSignature.value, inYearFolder, pdfRefused.arg(inYearFolder)},
        {"PDF path leaving the folder", goodSignature.value,
         f.dir.filePath(folder + QStringLiteral("/../../2026/") + draft.id() +
                        QStringLiteral("/../wydanie.pdf")),
         pdfRefused.arg(f.dir.filePath(folder + QStringLiteral("/../../2026/") + draft.id() +
                                       QStringLiteral("/../wydanie.pdf")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            refusal([&] {
                await(f.repo.finalize(draft.id(), SignaturePngPath(c.signature), PdfPath(c.pdf)));
            }),
            c.message);
    }
    // Nothing was written by any of them.
    EXPECT_EQ(await(f.repo.getById(draft.id())), draft);
    EXPECT_EQ(f.auditOf(draft.id()).size(), 1u);
    EXPECT_TRUE(f.sealsOf(draft.id()).empty());

    // The files of its own folder close it, also under another year's folder.
    const QString nextYearPdf =
        f.writeFile(QStringLiteral("photos/2027/%1/wydanie.pdf").arg(draft.id()), "%PDF");
    // The signature lies under 2026 and the PDF under 2027. ProtocolFileStore can produce just
    // that when a protocol is completed around New Year, so the year must not take part in the
    // check.
    const Protocol closed = await(f.repo.finalize(draft.id(), goodSignature, PdfPath(nextYearPdf)));
    EXPECT_EQ(closed.status(), ProtocolStatus::finalized);
}

TEST(ProtocolRepository, ASealedProtocolWhoseStatusWasSetBackStaysClosed)
{
    RepoFixture f;
    // Both work on the fixture's database, so they see the same protocol, seal and status as the
    // main repository.
    PhotoRepository photos(f.db, f.clock, f.dir.dataDir());
    DamageMarkerRepository markers(f.db, f.clock);
    const Protocol draft = await(f.repo.createIssueDraft("c1", "v1"));
    const QString photo = f.writeFile("photos/2026/" + draft.id() + "/front.jpg", "front");
    // The photo and the marker have to be in place before the closing; afterwards neither could be
    // added.
    f.addPhoto(draft.id(), photo);
    const DamageMarker marker = await(
        markers.addMarker(draft.id(), DamageView::top, DamageKind::dent, 0.5, 0.5, std::nullopt));
    auto [signature, pdf] = f.closingFiles(draft.id());
    const Protocol closed = await(f.repo.finalize(draft.id(), signature, pdf));
    const QString photoId =
        readRows<Photo>(
            await(f.db.select("SELECT * FROM photos WHERE protocol_id = ?", SqlArgs{draft.id()})))
            .front()
            .id();

    // Outside the program: the guard out of the way, the status back to draft.
    f.execute("DROP TRIGGER trg_protocols_no_update_after_finalize");
    // The triggers on photos and markers go as well. What refuses the calls below is then the
    // repositories' own check and not the database.
    f.execute("DROP TRIGGER trg_photos_no_delete_after_finalize");
    f.execute("DROP TRIGGER trg_damage_markers_no_update_after_finalize");
    // The seal row is left in place, and it alone still tells that the protocol was closed.
    f.execute("UPDATE protocols SET status = 'draft' WHERE id = '" + draft.id() + "'");

    // A real file in the right folder, so adding the photo cannot fail for want of a file.
    const QString other = f.writeFile("photos/2026/" + draft.id() + "/rear.jpg", "rear");
    // Each action is kept as a function and run inside the loop, where refusal can catch what it
    // raises.
    struct Case {
        const char* name;
        std::function<void()> run;
        QString message;  // empty: any refusal of the repository
    };
    const Case cases[] = {
        {"update", [&] { await(f.repo.updateDraft(draft.id(), DraftConditions{})); },
         "Protokół " + closed.documentNumber() +
             " jest zamknięty. Aby udokumentować zmianę, dodaj korektę."},
        {"delete", [&] { await(f.repo.deleteDraft(draft.id())); },
         "Nie można usunąć zamkniętego protokołu."},
        {"finalize again", [&] { await(f.repo.finalize(draft.id(), signature, pdf)); },
         "Protokół " + draft.id() + " jest już zamknięty."},
        {"add a photo", [&] { await(photos.addPhoto(PhotoAngle::rear, other, draft.id())); }, {}},
        {"delete a photo", [&] { await(photos.deletePhoto(photoId)); }, {}},
        {"add a marker",
         [&] {
             await(markers.addMarker(draft.id(), DamageView::left, DamageKind::chip, 0.1, 0.1,
                                     std::nullopt));
         },
         {}},
        {"change a marker",
         [&] { await(markers.updateMarker(marker.id(), DamageKind::crack, std::nullopt)); },
         {}},
        {"delete a marker", [&] { await(markers.deleteMarker(marker.id())); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = refusal(c.run);
        // For photos and markers the wording is left open: any domain refusal will do, but success
        // or an exception of another type will not.
        if (c.message.isEmpty()) {
            EXPECT_FALSE(message.startsWith("no error") || message.startsWith("other error"))
                << message.toStdString();
        } else {
            EXPECT_EQ(message, c.message);
        }
    }
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM photos WHERE protocol_id = ?", {draft.id()}), 1);
    // Asking for kind 'dent' also shows that the refused change to crack was not written.
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM damage_markers WHERE protocol_id = ? AND "
                      "is_deleted = 0 AND kind = 'dent'",
                      {draft.id()}),
              1);
    // Staying closed does not hide the interference: the integrity check still reports it.
    EXPECT_EQ(await(f.repo.integrityStatus(draft.id())).status, ProtocolIntegrityStatus::tampered);
}

TEST(ProtocolRepository, IntegrityIsValidAfterClosingAndTamperedWhenAPhotoChanges)
{
    RepoFixture f;
    const Protocol draft = await(f.repo.createIssueDraft("c1", "v1"));
    const QString photo = f.writeFile("photos/2026/" + draft.id() + "/front.jpg", "front");
    // Added before the closing so that the seal covers it.
    f.addPhoto(draft.id(), photo);
    auto [signature, pdf] = f.closingFiles(draft.id());
    await(f.repo.finalize(draft.id(), signature, pdf));

    const IntegrityReport valid = await(f.repo.integrityStatus(draft.id()));
    EXPECT_EQ(valid.status, ProtocolIntegrityStatus::valid);
    EXPECT_EQ(valid.sealCount, 1);

    // The same path with other content. No row in the database changes, so the check has to read
    // the file itself to notice.
    f.writeFile("photos/2026/" + draft.id() + "/front.jpg", "front, retouched");
    const IntegrityReport tampered = await(f.repo.integrityStatus(draft.id()));
    EXPECT_EQ(tampered.status, ProtocolIntegrityStatus::tampered);
}

TEST(ProtocolRepository, AmendmentsAreStoredTrimmedAuditedAndSealed)
{
    RepoFixture f;
    const Protocol closed = f.finalizedIssue();
    // Spaces and the line break are cut at both ends, and the space inside "zły przebieg" stays.
    const Amendment first =
        await(f.repo.addAmendment(closed.id(), "  zły przebieg \n", " Anna Nowak ", " 120500 km "));
    // Gives the two amendments different moments, so that their order in the list is certain.
    f.clock.advanceSecs(1);
    // The name and the description may be empty; the reason is the one text that is required.
    const Amendment second = await(f.repo.addAmendment(closed.id(), "paliwo", "", ""));

    EXPECT_EQ(first.reason(), "zły przebieg");
    EXPECT_EQ(first.changedByName(), "Anna Nowak");
    EXPECT_EQ(first.changesDescription(), "120500 km");
    EXPECT_EQ(first.originalProtocolId(), closed.id());
    EXPECT_TRUE(first.createdAt().isAtSameMomentAs(kNow));
    EXPECT_EQ(first.createdAt(), first.updatedAt());

    const auto amendments = await(f.repo.getAmendments(closed.id()));
    ASSERT_EQ(amendments.size(), 2u);
    // What addAmendment returned equals what was stored, field by field.
    EXPECT_EQ(amendments[0], first);
    EXPECT_EQ(amendments[1], second);

    const auto audit = f.auditOf(closed.id());
    // Four entries from the creation and the closing, and one for each amendment.
    ASSERT_EQ(audit.size(), 6u);
    EXPECT_EQ(audit[4].action(), AuditAction::amended);
    EXPECT_EQ(audit[4].details(), QString("zły przebieg"));

    const auto seals = f.sealsOf(closed.id());
    // The seal of the closing and one for each amendment, in the order they were added.
    ASSERT_EQ(seals.size(), 3u);
    EXPECT_EQ(seals[1].kind(), SealKind::amendment);
    EXPECT_EQ(seals[1].amendmentId(), first.id());
    EXPECT_EQ(seals[2].amendmentId(), second.id());
    EXPECT_EQ(await(f.repo.getById(closed.id())), closed);  // the protocol row is not changed
    // The chain stays valid as it grows: amending must not disturb what the first seal covers.
    const IntegrityReport report = await(f.repo.integrityStatus(closed.id()));
    EXPECT_EQ(report.status, ProtocolIntegrityStatus::valid);
    EXPECT_EQ(report.sealCount, 3);
}

TEST(ProtocolRepository, AddAmendmentRefusals)
{
    RepoFixture f;
    f.insert(f.closedIssue("closed", "WYD/2026/0001-AAAAAAAA"));
    f.insert(RepoFixture::row("draft", "WYD/2026/0002-AAAAAAAA"));
    const QString n300(300, QLatin1Char('x'));
    const QString n5000(5000, QLatin1Char('x'));
    struct Case {
        const char* id;
        QString reason;
        QString name;
        QString description;
        QString message;
    };
    // The checks run in order: the protocol exists, it is closed, the reason is not blank, and
    // then the lengths of reason, name and description. In the fifth case both name and
    // description are too long and the name is reported; in the sixth the name has exactly 300
    // characters and passes.
    const Case cases[] = {
        {"nope", "powód", "", "", "Protokół nope nie istnieje."},
        {"draft", "powód", "", "",
         "Korektę można dodać tylko do zamkniętego protokołu. Protokół w statusie draft edytuj "
         "bezpośrednio."},
        {"closed", "   ", "", "", "Powód korekty nie może być pusty."},
        {"closed", n5000 + "x", "", "", "Powód korekty jest za długie (maks. 5000 znaków)."},
        {"closed", "powód", n300 + "x", n5000 + "x",
         "Osoba wprowadzająca korektę jest za długie (maks. 300 znaków)."},
        {"closed", "powód", n300, n5000 + "x", "Opis zmian jest za długie (maks. 5000 znaków)."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            refusal([&] { await(f.repo.addAmendment(c.id, c.reason, c.name, c.description)); }),
            c.message)
            << c.message.toStdString();
    }
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM amendments"), 0);
    // Both protocols were inserted directly, so there is no created entry to count either.
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM audit_events"), 0);
}

// ---- Queries ----

TEST(ProtocolRepository, OpenHandoversOrder)
{
    // Builds the record in memory. The selection is a plain function over a list and needs no
    // database here.
    const auto issue = [](const char* id, std::optional<DateTime> due, DateTime closedAt) {
        return test::recordOf<Protocol>(
            RepoFixture::closedIssue(id, QStringLiteral("WYD/%1").arg(id))
                .setExpectedReturnAt(due)
                .setFinalizedAt(closedAt));
    };
    const auto returnOf = [](const char* id, const char* issueId, bool deleted) {
        return test::recordOf<Protocol>(
            RepoFixture::row(id, QStringLiteral("ZWR/%1").arg(id), ProtocolKind::return_)
                .setRelatedProtocolId(QString(issueId))
                .setIsDeleted(deleted));
    };
    const DateTime march3 = DateTime::local(2026, 3, 3, 12, 0);
    const DateTime march5 = DateTime::local(2026, 3, 5, 12, 0);
    const DateTime early = DateTime::local(2026, 2, 1, 9, 0);
    const DateTime late = DateTime::local(2026, 2, 10, 9, 0);

    // Handovers with a due date come first, the earliest on top; those without one follow. Within
    // an equal due date, or without one, the later closing comes first, and the id settles what is
    // left: tieA and tieB were closed after due5 and so precede it. "returned" drops out because
    // of its return, even though that is a draft, while a deleted return hides nothing.
    std::vector<Protocol> live = {
        issue("due5", march5, early),
        issue("noDueEarly", std::nullopt, early),
        issue("due3", march3, early),
        issue("noDueLate", std::nullopt, late),
        issue("returned", march3, early),
        returnOf("retDraft", "returned", false),
        issue("onlyDeletedReturn", std::nullopt, DateTime::local(2026, 1, 5, 9, 0)),
        returnOf("retGone", "onlyDeletedReturn", true),
        test::recordOf<Protocol>(RepoFixture::row("draft", "WYD/draft")),
        // Ties: the same due date and closing moment still give one order.
        issue("tieB", march5, late),
        issue("tieA", march5, late),
    };
    const QStringList expected = {
        "due3", "tieA", "tieB", "due5", "noDueLate", "noDueEarly", "onlyDeletedReturn"};
    EXPECT_EQ(idsOf(selectOpenHandovers(live)), joined(expected));
    // The opposite input order has to give the same result; an order that relied on the incoming
    // sequence for ties would change here.
    std::reverse(live.begin(), live.end());
    EXPECT_EQ(idsOf(selectOpenHandovers(live)), joined(expected));

    // A handover without a closing moment counts from its creation.
    Protocol legacy = test::recordOf<Protocol>(
        RepoFixture::row("legacy", "WYD/legacy").setStatus(ProtocolStatus::finalized));
    // "legacy" was created at kNow and has no closing moment. A handover closed one second later
    // goes before it, and one closed a second earlier goes after it.
    EXPECT_LT(compareOpenHandovers(issue("x", std::nullopt, kNow.addSecs(1)), legacy), 0);
    EXPECT_GT(compareOpenHandovers(issue("x", std::nullopt, kNow.addSecs(-1)), legacy), 0);
}

TEST(ProtocolRepository, OpenHandoversFromTheDatabaseFollowChanges)
{
    RepoFixture f;
    // Inserted before the sooner one, so the expected order cannot come from the order of
    // insertion.
    f.insert(f.closedIssue("later", "WYD/2026/0001-AAAAAAAA").setExpectedReturnAt(kNow.addDays(5)));
    f.insert(
        f.closedIssue("sooner", "WYD/2026/0002-AAAAAAAA").setExpectedReturnAt(kNow.addDays(3)));
    f.insert(RepoFixture::row("gone", "WYD/2026/0003-AAAAAAAA")
                 .setStatus(ProtocolStatus::finalized)
                 .setIsDeleted(true));
    f.insert(RepoFixture::row("goneReturn", "ZWR/2026/0001-AAAAAAAA", ProtocolKind::return_)
                 .setRelatedProtocolId(QString("later"))
                 .setIsDeleted(true));
    EXPECT_EQ(idsOf(await(f.repo.getOpenHandovers())), "sooner, later");

    // Declared after the fixture, so it is destroyed first, while the database is still open.
    QObject owner;
    auto* watch = f.repo.watchOpenHandovers(&owner);
    // A watch has no value at first; its first result arrives through the event loop.
    ASSERT_TRUE(waitUntil([&] { return watch->hasData(); }));
    EXPECT_EQ(idsOf(watch->value()), "sooner, later");
    // Opening the return is enough to take the handover off the list; it does not have to be
    // closed.
    const Protocol ret = await(f.repo.createReturnDraft("sooner"));
    ASSERT_TRUE(waitUntil([&] { return watch->value().size() == 1; }));
    EXPECT_EQ(idsOf(watch->value()), "later");
    // Removing the return draft puts the handover back, so the watch has to react to deletions as
    // well.
    await(f.repo.deleteDraft(ret.id()));
    EXPECT_TRUE(waitUntil([&] { return watch->value().size() == 2; }));
}

TEST(ProtocolRepository, ListWatchesFilterOrderAndFollowChanges)
{
    RepoFixture f;
    await(insertRow(f.db, ClientsCompanion::insert("c2", kNow, kNow, "Ewa Zielińska")));
    await(insertRow(f.db, VehiclesCompanion::insert("v2", kNow, kNow, "KR 55555")));
    QObject owner;
    auto* all = f.repo.watchAll(&owner);
    auto* recent = f.repo.watchRecent(&owner);
    auto* forClient = f.repo.watchForClient(&owner, "c2");
    auto* forVehicle = f.repo.watchForVehicle(&owner, "v2");
    ASSERT_TRUE(waitUntil([&] { return all->hasData() && recent->hasData(); }));
    EXPECT_TRUE(all->value().empty());

    // Nine drafts in the same second: the later written comes first.
    QStringList created;
    for (int i = 0; i < 9; ++i) {
        // True for 0, 3 and 6: three drafts for client c2 with vehicle v1, and six for c1 with v2.
        // This is where the counts of 3 and 6 below come from.
        const bool other = i % 3 == 0;
        // Prepending builds the expected order, the latest first.
        created.prepend(
            await(f.repo.createIssueDraft(other ? "c2" : "c1", other ? "v1" : "v2")).id());
    }
    // A tenth row that none of the lists may show.
    f.insert(RepoFixture::row("deleted", "WYD/x").setIsDeleted(true));
    // The recent list stops at eight while the full one holds all nine, so both sizes are awaited
    // together.
    ASSERT_TRUE(waitUntil([&] { return all->value().size() == 9 && recent->value().size() == 8; }));
    EXPECT_EQ(idsOf(all->value()), joined(created));
    EXPECT_EQ(idsOf(recent->value()), joined(created.mid(0, 8)));
    ASSERT_TRUE(waitUntil([&] { return forClient->hasData() && forVehicle->hasData(); }));
    EXPECT_EQ(forClient->value().size(), 3u);
    EXPECT_EQ(forVehicle->value().size(), 6u);

    // A newer draft comes first however the clock stands.
    f.clock.advanceSecs(10);
    const Protocol newest = await(f.repo.createIssueDraft("c1", "v1"));
    ASSERT_TRUE(waitUntil([&] { return all->value().size() == 10; }));
    EXPECT_EQ(all->value().front().id(), newest.id());
}

// After a change of one draft the list of all protocols holds the new values,
// and the protocols that stayed as they were keep the texts of the previous
// list (no new copy of every row at every change).
TEST(ProtocolRepository, AllWatchRebuildsOnlyTheChangedProtocol)
{
    RepoFixture f;
    QObject owner;
    auto* all = f.repo.watchAll(&owner);
    QStringList created;
    for (int i = 0; i < 3; ++i) {
        created.prepend(await(f.repo.createIssueDraft("c1", "v1")).id());
    }
    ASSERT_TRUE(waitUntil([&] { return all->hasData() && all->value().size() == 3; }));
    // Holds on to the previous list. As long as this pointer lives, its texts stay in memory,
    // which makes the comparison of addresses below meaningful.
    const std::shared_ptr<const std::vector<Protocol>> before = all->sharedValue();

    const Protocol changed = await(f.repo.updateDraft(created[1], {.mileageKm = 4321}));
    // The watch publishes a new list instead of changing the old one in place, so a new pointer is
    // the sign that the update has arrived.
    ASSERT_TRUE(waitUntil([&] { return all->sharedValue() != before; }));
    const std::vector<Protocol>& after = all->value();
    ASSERT_EQ(idsOf(after), joined(created));
    EXPECT_EQ(after[1], changed);
    // The neighbours on both sides of the changed protocol.
    for (size_t i : {size_t(0), size_t(2)}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i], (*before)[i]);
        // Equal texts would not be enough. QString shares its buffer between copies, so the same
        // address shows that the row was taken over from the previous list and not read anew.
        EXPECT_EQ(after[i].documentNumber().constData(), (*before)[i].documentNumber().constData());
    }
}

TEST(ProtocolRepository, LookUps)
{
    RepoFixture f;
    f.insert(RepoFixture::row("deleted", "WYD/x").setIsDeleted(true));
    // Looking up by id also finds rows marked deleted; a caller that must not use them has to look
    // at isDeleted.
    EXPECT_TRUE(await(f.repo.getById("deleted")).isDeleted());
    EXPECT_EQ(refusal([&] { await(f.repo.getById("nope")); }), "Protokół nope nie istnieje.");
    // The row as it is in the table, with column names in place of the record's methods.
    const SqlRow stored = await(f.repo.getStoredRow("deleted"));
    EXPECT_EQ(stored.text(u"document_number"), "WYD/x");
    EXPECT_EQ(stored.integer(u"is_deleted"), 1);
    EXPECT_EQ(refusal([&] { await(f.repo.getStoredRow("nope")); }), "Protokół nope nie istnieje.");

    const auto [client, vehicle] =
        await(f.repo.getClientAndVehicle(await(f.repo.getById("deleted"))));
    EXPECT_EQ(client.fullName(), "Jan Kowalski");
    EXPECT_EQ(vehicle.registrationNumber(), "WX 12345");

    // Never stored: the method takes a record, so one pointing to a missing vehicle can be made in
    // memory.
    const Protocol orphan = test::recordOf<Protocol>(
        ProtocolsCompanion::insert("o", kNow, kNow, "v-missing", "c1", ProtocolKind::issue, "N"));
    // A missing vehicle or client is not worded as a refusal for the user, unlike an unknown
    // protocol id above.
    EXPECT_THROW(await(f.repo.getClientAndVehicle(orphan)), NoRowFoundException);
    const Protocol noClient = test::recordOf<Protocol>(
        ProtocolsCompanion::insert("o", kNow, kNow, "v1", "c-missing", ProtocolKind::issue, "N"));
    EXPECT_THROW(await(f.repo.getClientAndVehicle(noClient)), NoRowFoundException);
}

// The open handovers are kept by the connection once first asked for and
// then follow every write by triggers: after each write below they are still
// what a selection over all live protocols gives, both asked for again and
// through a watch.
TEST(ProtocolRepository, OpenHandoversFollowEveryKindOfWriteOnceKept)
{
    RepoFixture f;
    // Asked while the table is still empty, so every row below reaches the kept list by a later
    // write and not by the first reading.
    EXPECT_EQ(idsOf(await(f.repo.getOpenHandovers())), "");
    QObject owner;
    auto* watch = f.repo.watchOpenHandovers(&owner);
    ASSERT_TRUE(waitUntil([&] { return watch->hasData(); }));

    int n = 0;
    // Returns the write instead of doing it, so the table of steps can be built first and each
    // write run in its turn. The id is copied into the inner function, because the parameter is
    // gone by then; the fixture and the counter are shared.
    const auto closed = [&](const QString& id, int dueInDays) {
        return [&f, &n, id, dueInDays] {
            f.insert(f.closedIssue(id, QStringLiteral("WYD/%1").arg(++n))
                         .setExpectedReturnAt(kNow.addDays(dueInDays)));
        };
    };
    const auto returnOf = [&](const QString& id, const QString& issueId) {
        return [&f, &n, id, issueId] {
            f.insert(RepoFixture::row(id, QStringLiteral("ZWR/%1").arg(++n), ProtocolKind::return_)
                         .setRelatedProtocolId(issueId));
        };
    };
    const auto sql = [&](const char* statement) {
        return [&f, statement] {
            // Names the changed table, since the watch has to learn of a statement that did not go
            // through the repository.
            await(f.db.execute(QString::fromUtf8(statement), {}, {QStringLiteral("protocols")}));
        };
    };
    const auto rolledBack = [&f] {
        await(f.db.transaction([](Transaction& tx) -> QCoro::Task<void> {
            QStringList tables{QStringLiteral("protocols")};
            co_await tx.execute(QStringLiteral("DELETE FROM protocols WHERE id = 'r2'"), {},
                                tables);
            // The row is already deleted when this is raised, so the kept list has to undo its
            // change together with the table. Otherwise i3 would show up as open.
            throw std::runtime_error("nie");
        }));
    };
    // The last field says which handovers must be open afterwards; their order is not part of it.
    struct Step {
        const char* what;
        std::function<void()> write;
        const char* open;
    };
    // Each step starts from the rows the previous ones left, so the order cannot be changed
    // freely. With two returns for i2, removing one must not reopen it. Turning the other into a
    // handover draft does, and as a draft that row is not open itself.
    const Step steps[] = {
        {"two handovers closed",
         [&] {
             closed("i1", 3)();
             closed("i2", 5)();
         },
         "i1, i2"},
        {"a return draft for one", returnOf("r1", "i1"), "i2"},
        {"the return moved to the other",
         sql("UPDATE protocols SET related_protocol_id = 'i2' WHERE id = 'r1'"), "i1"},
        {"the return marked deleted", sql("UPDATE protocols SET is_deleted = 1 WHERE id = 'r1'"),
         "i1, i2"},
        {"the return back", sql("UPDATE protocols SET is_deleted = 0 WHERE id = 'r1'"), "i1"},
        {"the return removed", sql("DELETE FROM protocols WHERE id = 'r1'"), "i1, i2"},
        {"a third handover", closed("i3", 1), "i1, i2, i3"},
        {"and a return for it", returnOf("r2", "i3"), "i1, i2"},
        {"a handover draft",
         sql("INSERT INTO protocols SELECT 'd1', created_at, updated_at, "
             "version, device_id, 0, vehicle_id, client_id, 'issue', 'draft', "
             "'WYD/d1', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL "
             "FROM protocols WHERE id = 'i1'"),
         "i1, i2"},
        {"the draft closed", sql("UPDATE protocols SET status = 'finalized' WHERE id = 'd1'"),
         "i1, i2, d1"},
        {"two returns for one handover",
         [&] {
             returnOf("r3", "i2")();
             returnOf("r4", "i2")();
         },
         "i1, d1"},
        {"one of them removed", sql("DELETE FROM protocols WHERE id = 'r3'"), "i1, d1"},
        {"the other turned into a handover draft",
         sql("UPDATE protocols SET kind = 'issue' WHERE id = 'r4'"), "i1, i2, d1"},
        {"a rolled back write", [&] { EXPECT_THROW(rolledBack(), std::runtime_error); },
         "i1, i2, d1"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.write();
        // Read afresh after each write, so the expected value does not depend on what the
        // connection keeps.
        const std::vector<Protocol> live = readRows<Protocol>(
            await(f.db.select(QStringLiteral("SELECT * FROM protocols WHERE is_deleted = 0"))));
        const std::string expected = idsOf(selectOpenHandovers(live));
        EXPECT_EQ(idsOf(await(f.repo.getOpenHandovers())), expected);
        // The repository answers at once, but the watch follows through the event loop and has to
        // be waited for.
        EXPECT_TRUE(waitUntil([&] { return idsOf(watch->value()) == expected; }))
            << idsOf(watch->value()) << " instead of " << expected;
        // The order was compared above, so here just the members count. After the third handover
        // the real order is i3, i1, i2, due in 1, 3 and 5 days, while the table says "i1, i2, i3".
        QStringList sorted =
            QString::fromStdString(expected).split(QStringLiteral(", "), Qt::SkipEmptyParts);
        sorted.sort();
        QStringList wanted = QString::fromUtf8(step.open).split(QStringLiteral(", "));
        wanted.sort();
        // Guards against the case in which the kept list and the selection in memory are wrong in
        // the same way.
        EXPECT_EQ(sorted, wanted);
    }
}

TEST(ProtocolRepository, OpenHandoversChosenInTheDatabaseMatchTheSelectionInMemory)
{
    RepoFixture f;
    const DateTime march3 = DateTime::local(2026, 3, 3, 12, 0);
    const DateTime march5 = DateTime::local(2026, 3, 5, 12, 0);
    const DateTime early = DateTime::local(2026, 2, 1, 9, 0);
    const DateTime late = DateTime::local(2026, 2, 10, 9, 0);
    int n = 0;
    // The closing moment may be missing too, unlike in closedIssue, which always sets one.
    const auto issue = [&](const QString& id, std::optional<DateTime> due,
                           std::optional<DateTime> closedAt) {
        f.insert(RepoFixture::row(id, QStringLiteral("WYD/%1").arg(++n))
                     .setStatus(ProtocolStatus::finalized)
                     .setExpectedReturnAt(due)
                     .setFinalizedAt(closedAt));
    };
    const auto returnOf = [&](const QString& id, std::optional<QString> issueId, bool deleted,
                              ProtocolStatus status = ProtocolStatus::draft) {
        f.insert(RepoFixture::row(id, QStringLiteral("ZWR/%1").arg(++n), ProtocolKind::return_)
                     .setRelatedProtocolId(issueId)
                     .setIsDeleted(deleted)
                     .setStatus(status));
    };
    // A mixture of the cases the order and the filter have to handle. noDueLate and
    // onlyDeletedReturn have no due date and the same closing moment, so here too the id has to
    // decide.
    issue("due5", march5, early);
    issue("noDueEarly", std::nullopt, early);
    issue("due3", march3, early);
    issue("noDueLate", std::nullopt, late);
    issue("tieB", march5, late);
    issue("tieA", march5, late);
    // Has neither moment, so both selections have to fall back on its creation at kNow.
    issue("legacyNoClosingTime", std::nullopt, std::nullopt);
    issue("returnedByDraft", march3, early);
    returnOf("retDraft", QString("returnedByDraft"), false);
    issue("returnedAndClosed", std::nullopt, early);
    // A closed return hides its handover just as a draft one does.
    returnOf("retClosed", QString("returnedAndClosed"), false, ProtocolStatus::finalized);
    issue("onlyDeletedReturn", std::nullopt, late);
    returnOf("retGone", QString("onlyDeletedReturn"), true);
    issue("oneOfTwoDeleted", march5, early);
    returnOf("retGoneToo", QString("oneOfTwoDeleted"), true);
    // One deleted and one live return: the live one decides, so the handover is not open.
    returnOf("retLive", QString("oneOfTwoDeleted"), false);
    // A return from the phone that names no issue hides nothing.
    returnOf("retOfNothing", std::nullopt, false);
    f.insert(RepoFixture::row("issueDraft", "WYD/draft"));
    f.insert(RepoFixture::row("deletedIssue", "WYD/deleted")
                 .setStatus(ProtocolStatus::finalized)
                 .setIsDeleted(true));

    const std::vector<Protocol> live = readRows<Protocol>(
        await(f.db.select(QStringLiteral("SELECT * FROM protocols WHERE is_deleted = 0"))));
    const std::vector<Protocol> inMemory = selectOpenHandovers(live);
    // The eight are due3, due5, tieA, tieB, noDueEarly, noDueLate, legacyNoClosingTime and
    // onlyDeletedReturn. The count is fixed so that two equally wrong lists, say two empty ones,
    // could not pass as a match.
    ASSERT_EQ(inMemory.size(), 8u) << idsOf(inMemory);
    EXPECT_EQ(idsOf(await(f.repo.getOpenHandovers())), idsOf(inMemory));

    QObject owner;
    auto* watch = f.repo.watchOpenHandovers(&owner);
    ASSERT_TRUE(waitUntil([&] { return watch->hasData(); }));
    // The watch is checked apart from getOpenHandovers, so that both ways of asking are held to
    // the same order.
    EXPECT_EQ(idsOf(watch->value()), idsOf(inMemory));
}
