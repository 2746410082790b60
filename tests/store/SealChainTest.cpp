/*
 * Checks the chain of signed seals that protects closed protocols, from building it to detecting
 * changes made behind the program's back. ChainFixture prepares a draft with its rows and files,
 * prepares the signing key, closes the draft and adds amendments; each closing or amendment
 * appends a seal that holds the hash of the one before. Verification walks that chain and compares
 * the last seal's payload with one computed afresh from the current rows and files. The signing
 * key has to be prepared before the closing transaction, and each seal is written in the same
 * transaction as the row change it covers. Later tests move the data to another directory, make
 * signing fail, and verify beside a writer or during long hashing.
 */
#include "store/files/EarlierLogos.h"
#include "store/integrity/DeviceIdentity.h"
#include "store/integrity/DeviceKeyStore.h"
#include "store/integrity/SealChainService.h"
#include "store/records/Companions.h"
#include "store/records/Domain.h"
#include "store/records/StoreErrors.h"
#include "store/schema/AppDatabase.h"
#include "store/sql/RowWriter.h"
#include "support/Await.h"
#include "support/MemorySecretStore.h"
#include "support/Printers.h"
#include "support/RecordFactory.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace welmora;
using namespace welmora::store;
using test::await;

namespace {

const QString kWhereId = QStringLiteral("\"id\" = ?");
const QString kSelectAmendment = QStringLiteral("SELECT * FROM amendments WHERE id = ?");
const QString kChangedBy = QStringLiteral("Anna Nowak");
const QString kChanges = QStringLiteral("Opis zmian");

// Creates missing folders and replaces existing content, so it serves both to set files up and to
// tamper with them. A failed assertion leaves only this function: the failure is recorded, but the
// caller carries on.
void writeFile(const QString& path, const QByteArray& content)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(content), content.size());
}

// What sealedProtocol made, to tamper with.
struct Sealed {
    QString id;
    QString vehicleId;
    // Two files in creation order, holding "jpeg-0" and "jpeg-1" unless a test overwrites them.
    QStringList photoPaths;    // the live photos' files
    QString deletedPhotoPath;  // the file of a photo marked deleted
    QString signaturePath;
    QString logoPath;
    // In the order the amendments were made, so entry 0 belongs to the seal at sequence 1;
    // sequence 0 is the closing itself.
    QStringList amendmentIds;
};

// A real database in a fresh support directory, with the seal chain over an
// in-memory secret store.
struct ChainFixture {
    // The order of these members matters. The directory comes first so that it outlives the
    // database inside it, and the seal service comes after the database, keys, identity and clock
    // it is constructed with.
    test::TempDataDir dir;
    AppDatabase db{dir.dataDir()};
    // Closing times carry milliseconds; the database keeps whole seconds.
    ManualClock clock{DateTime::utcTime(2026, 3, 5, 9, 41, 7, 250)};
    welmora::test::MemorySecretStore secrets;
    DeviceKeyStore keys{secrets};
    DeviceIdentity identity{dir.dataDir()};
    SealChainService seals{db, keys, identity, clock, dir.dataDir()};
    // The profile is one row shared by all protocols of a fixture, so a further draft must not
    // insert it again.
    bool profileWritten = false;

    QString photoDir(const QString& protocolId) const
    {
        return dir.filePath(QStringLiteral("photos/2026/") + protocolId);
    }

    // A draft with two live photos, a deleted one, two live markers and a
    // deleted one, and the company profile with its logo.
    Sealed draft()
    {
        Sealed s;
        const DateTime now = clock.now();
        const QString clientId = newId();
        s.vehicleId = newId();
        s.id = newId();
        // The client and vehicle rows come before the protocol that names them, and the protocol
        // comes before its photos and markers.
        await(insertRow(
            db, ClientsCompanion::insert(clientId, now, now, QStringLiteral("Jan Kowalski"))));
        await(insertRow(
            db, VehiclesCompanion::insert(s.vehicleId, now, now, QStringLiteral("WX 12345"))));
        await(insertRow(db, ProtocolsCompanion::insert(s.id, now, now, s.vehicleId, clientId,
                                                       ProtocolKind::issue,
                                                       QStringLiteral("WYD/2026/") + s.id.left(8))
                                .setMileageKm(48213)
                                .setFuelLevel(QStringLiteral("1/2"))));
        // The third photo is the deleted one. Its file is written like the others, so a test can
        // overwrite it and show that it does not count.
        for (int i = 0; i < 3; ++i) {
            const QString photoId = newId();
            const QString path =
                photoDir(s.id) + QLatin1Char('/') + photoId + QStringLiteral(".jpg");
            writeFile(path, "jpeg-" + QByteArray::number(i));
            // The hash column gets text that is no hash at all. A changed photo file is still
            // detected later although this column stays the same, so the sealed value has to come
            // from the file's bytes.
            auto photo = PhotosCompanion::insert(photoId, now, now, s.id, path,
                                                 QStringLiteral("stored-hash-is-not-used"), now);
            if (i == 2) {
                photo.setIsDeleted(true);
                s.deletedPhotoPath = path;
            } else {
                s.photoPaths << path;
            }
            await(insertRow(db, photo));
        }
        for (int i = 0; i < 3; ++i) {
            // The markers lie at x = 0, 0.25 and 0.5, and the last one is marked deleted.
            auto marker = DamageMarkersCompanion::insert(newId(), now, now, s.id, DamageView::left,
                                                         DamageKind::scratch, 0.25 * i, 0.5)
                              .setNote(QStringLiteral("rysa"));
            if (i == 2) {
                marker.setIsDeleted(true);
            }
            await(insertRow(db, marker));
        }
        // The file exists from now on, but the protocol's row gets its path only when finalize
        // closes it.
        s.signaturePath = photoDir(s.id) + QStringLiteral("/podpis.png");
        writeFile(s.signaturePath, "png-signature");
        s.logoPath = dir.filePath(QStringLiteral("branding/logo.png"));
        if (!profileWritten) {
            writeFile(s.logoPath, "png-logo");
            await(insertRow(db, CompanyProfilesCompanion::insert(now).setLogoPath(s.logoPath)));
            profileWritten = true;
        }
        return s;
    }

    // Closes the draft as the repository does: the row update and the seal
    // in one transaction.
    void finalize(const Sealed& s)
    {
        SealChainService& service = seals;
        const DateTime now = clock.now();
        // The body is a coroutine lambda, and its captures live in the lambda object, not in the
        // coroutine's frame. It is kept in a named variable so that it outlives every suspension
        // until the await below returns.
        auto body = [&service, &s, now](Transaction& tx) -> QCoro::Task<void> {
            const auto closed = ProtocolsCompanion()
                                    .setStatus(ProtocolStatus::finalized)
                                    .setSignaturePngPath(s.signaturePath)
                                    .setFinalizedAt(now)
                                    .setUpdatedAt(now)
                                    .setVersion(2);
            SqlArgs where{s.id};
            // The update has to come first: sealProtocol gets only the id, and the seal must
            // describe the closed row. Sealing before it would record the draft's state, and the
            // first verification would report a change.
            co_await updateRows(tx, closed, kWhereId, where);
            co_await service.sealProtocol(tx, s.id);
        };
        await(db.transaction(body));
    }

    QString amend(const Sealed& s, const QString& reason)
    {
        // Moves time on by a minute, so that every amendment and its seal get a time later than
        // the entry before.
        clock.advanceSecs(60);
        SealChainService& service = seals;
        const DateTime now = clock.now();
        const QString amendmentId = newId();
        auto body = [&service, &s, now, amendmentId, reason](Transaction& tx) -> QCoro::Task<void> {
            const auto row = AmendmentsCompanion::insert(amendmentId, now, now, s.id, reason,
                                                         kChangedBy, kChanges);
            co_await insertRow(tx, row);
            SqlArgs byId{amendmentId};
            // The amendment is sealed as read back from the database, with times cut to whole
            // seconds. The row built in memory still carries 250 milliseconds, which a later
            // verification could not find again.
            const SqlRows rows = co_await tx.select(kSelectAmendment, byId);
            const Amendment stored = readRow<Amendment>(rows.front());
            co_await service.sealAmendment(tx, s.id, stored);
        };
        await(db.transaction(body));
        return amendmentId;
    }

    // Runs the whole sequence: draft, key preparation, closing, then the amendments. With two
    // amendments the chain has sequences 0, 1 and 2, and amendmentIds[0] belongs to sequence 1.
    Sealed sealedProtocol(int amendments = 0)
    {
        Sealed s = draft();
        await(seals.prepareSigning());
        finalize(s);
        for (int i = 0; i < amendments; ++i) {
            s.amendmentIds << amend(s, QStringLiteral("Korekta %1").arg(i + 1));
        }
        return s;
    }

    // Sorted by sequence, so the index equals the position as long as no seal has been removed.
    std::vector<ProtocolSeal> chain(const QString& protocolId)
    {
        const SqlRows rows = await(db.select(
            QStringLiteral("SELECT * FROM protocol_seals WHERE protocol_id = ? ORDER BY sequence"),
            SqlArgs{protocolId}));
        return readRows<ProtocolSeal>(rows);
    }

    IntegrityReport verify(const QString& protocolId)
    {
        return await(seals.verifyProtocol(protocolId));
    }

    // A statement on a connection of its own, beside the program's, with the
    // guard triggers and foreign keys that would refuse it out of the way, as
    // someone editing the file outside the program could. The triggers come
    // back at the database's next opening only.
    void tamperRaw(const QString& sql, const SqlArgs& args = {})
    {
        SqliteConnection raw(db.filePath());
        // This setting belongs to the connection, so the program's own connection goes on
        // enforcing its foreign keys. Without it, deleting an amendment that a seal refers to
        // could be refused.
        raw.executeScript(QStringLiteral("PRAGMA foreign_keys = OFF"));
        // Dropping the triggers changes the database file itself, so they are gone for the
        // program's connection too. A fixture that has been tampered with should not be reused to
        // test the guards.
        for (const GuardTrigger& trigger : AppDatabase::triggerStatements()) {
            raw.executeScript(QStringLiteral("DROP TRIGGER IF EXISTS ") + trigger.name);
        }
        raw.execute(sql, args);
    }
};

void expectReport(const IntegrityReport& report, ProtocolIntegrityStatus status,
                  const QString& message, int sealCount)
{
    EXPECT_EQ(report.status, status) << report.message.toStdString();
    EXPECT_EQ(report.message, message);
    EXPECT_EQ(report.sealCount, sealCount);
}

// Recomputes a node hash independently of the service, as lower-case hexadecimal SHA-256.
QString sha256Hex(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// The result expected when the chain itself holds together but the current rows or files no longer
// give the payload hash of the last seal.
const QString kPayloadChanged = QStringLiteral(
    "Dane protokołu nie zgadzają się z ostatnim podpisanym zapisem — treść została zmieniona po "
    "zapieczętowaniu.");

}  // namespace

TEST(SealChain, ClosingAndAmendmentsBuildAChainThatVerifies)
{
    ChainFixture f;
    const Sealed s = f.sealedProtocol();

    std::vector<ProtocolSeal> chain = f.chain(s.id);
    ASSERT_EQ(chain.size(), 1u);
    const ProtocolSeal& first = chain[0];
    EXPECT_EQ(first.sequence(), 0);
    EXPECT_EQ(first.kind(), SealKind::seal);
    EXPECT_EQ(first.prevHash(), QStringLiteral("GENESIS"));
    EXPECT_FALSE(first.amendmentId().has_value());
    // The id has to come from the device identity. "local" is what the column falls back to when
    // an insert leaves it out, so finding it would mean the service had not set it.
    EXPECT_EQ(first.deviceId(), await(f.identity.deviceId()));
    EXPECT_NE(first.deviceId(), QStringLiteral("local"));
    EXPECT_EQ(first.devicePublicKey(), await(f.keys.publicKeyBase64()));
    EXPECT_EQ(first.signature().size(), 88);
    EXPECT_EQ(first.timestamp().toUtc(), DateTime::utcTime(2026, 3, 5, 9, 41, 7));
    // Rebuilds the text behind the first seal with the time spelled out: the clock said 7.250
    // seconds, and the sealed text says 07.000Z. The node hash is the SHA-256 of this text, while
    // the signature is made over the text itself and not over the hash.
    const QString nodeText =
        sealNodeText(s.id, 0, SealKind::seal, QStringLiteral("GENESIS"), first.payloadHash(),
                     QStringLiteral("2026-03-05T09:41:07.000Z"), first.devicePublicKey());
    EXPECT_EQ(first.nodeHash(), sha256Hex(nodeText.toUtf8()));
    EXPECT_TRUE(verifySignature(nodeText.toUtf8(), first.signature(), first.devicePublicKey()));

    // The closing time in memory had milliseconds; the sealed payload has the
    // stored whole second, so the chain verifies at once.
    expectReport(f.verify(s.id), ProtocolIntegrityStatus::valid,
                 QStringLiteral("Łańcuch integralności kompletny i zweryfikowany (1 wpis)."), 1);

    // Once prepared, appending a seal needs the secret store no more.
    const int reads = f.secrets.readCount();
    f.secrets.failReadsWith(QStringLiteral("magazyn zablokowany"));
    const QString a1 = f.amend(s, QStringLiteral("  Błędny przebieg "));
    const QString a2 = f.amend(s, QStringLiteral("Brak trójkąta"));
    // Reads of the store are set to fail by now, so an attempt to fetch the key again would have
    // thrown in amend; the unchanged count also rules out a failed read that was swallowed.
    EXPECT_EQ(f.secrets.readCount(), reads);

    chain = f.chain(s.id);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[1].sequence(), 1);
    EXPECT_EQ(chain[1].kind(), SealKind::amendment);
    EXPECT_EQ(chain[1].amendmentId(), a1);
    EXPECT_EQ(chain[1].prevHash(), chain[0].nodeHash());
    EXPECT_EQ(chain[2].amendmentId(), a2);
    // Each link repeats the node hash of the entry before it, so changing or removing an earlier
    // entry shows at the next one.
    EXPECT_EQ(chain[2].prevHash(), chain[1].nodeHash());
    // The amendment is part of the sealed payload, so two amendments to an otherwise unchanged
    // protocol give different hashes.
    EXPECT_NE(chain[2].payloadHash(), chain[1].payloadHash());
    expectReport(f.verify(s.id), ProtocolIntegrityStatus::valid,
                 QStringLiteral("Łańcuch integralności kompletny i zweryfikowany (3 wpisy)."), 3);
}

TEST(SealChain, DraftsLegacyProtocolsAndUnknownIds)
{
    ChainFixture f;
    const Sealed draft = f.draft();
    // A draft without seals is a normal state with its own status, and it is reported with a count
    // of 0 instead of as an error.
    expectReport(f.verify(draft.id), ProtocolIntegrityStatus::draft,
                 QStringLiteral("Protokół jest wciąż szkicem — nic nie zostało jeszcze "
                                "zapieczętowane."),
                 0);

    // Closed by an earlier program version: finalized, but no seal.
    await(updateRows(f.db, ProtocolsCompanion().setStatus(ProtocolStatus::finalized), kWhereId,
                     SqlArgs{draft.id}));
    expectReport(f.verify(draft.id), ProtocolIntegrityStatus::legacySealed,
                 QStringLiteral("Protokół zamknięto przed wdrożeniem podpisu cyfrowego — "
                                "integralność nie jest kryptograficznie zweryfikowana."),
                 0);

    // An unknown id is thrown and not reported, so callers cannot mistake a missing protocol for
    // one that failed its check.
    EXPECT_THROW(f.verify(QStringLiteral("no-such-protocol")), NoRowFoundException);

    // A payload needs the protocol's client and vehicle rows.
    const DateTime now = f.clock.now();
    // The record is built in memory and not inserted, since a foreign key would refuse a row that
    // names a missing client. Its vehicle does exist, so the missing client is what makes the
    // payload fail.
    const Protocol orphan = test::recordOf<Protocol>(ProtocolsCompanion::insert(
        newId(), now, now, draft.vehicleId, QStringLiteral("no-such-client"), ProtocolKind::issue,
        QStringLiteral("WYD/2026/9999-00000000")));
    EXPECT_THROW(await(f.seals.currentPayloadHash(f.db, orphan, std::nullopt)),
                 NoRowFoundException);
}

TEST(SealChain, ChangesAfterSealingAreReported)
{
    using Tamper = std::function<void(ChainFixture&, const Sealed&)>;
    // One change made after sealing and the report it must lead to. The seal count is the number
    // of entries left after the change, so it drops when a case deletes one and grows when a case
    // adds one.
    struct Case {
        const char* name;
        int amendments;
        Tamper tamper;
        ProtocolIntegrityStatus status;
        QString message;
        int sealCount;
    };
    const auto tampered = ProtocolIntegrityStatus::tampered;
    const auto valid = ProtocolIntegrityStatus::valid;
    const QString oneEntry =
        QStringLiteral("Łańcuch integralności kompletny i zweryfikowany (1 wpis).");
    const QString changedEntry0 = QStringLiteral(
        "Wpis integralności na pozycji 0 został zmieniony po zapisaniu — przeliczony hash się nie "
        "zgadza z zapisanym.");
    const QString badSignature0 =
        QStringLiteral("Podpis cyfrowy wpisu na pozycji 0 jest nieprawidłowy.");
    // The placeholder takes the SET list and the id is bound last, so values for the SET list go
    // before s.id in the arguments. A case can append a further condition to reach a single entry.
    const QString sealsOf = QStringLiteral("UPDATE protocol_seals SET %1 WHERE protocol_id = ?");

    const Case cases[] = {
        {"photo file overwritten", 0,
         [](ChainFixture&, const Sealed& s) { writeFile(s.photoPaths[0], "other"); }, tampered,
         kPayloadChanged, 1},
        {"photo file deleted", 0,
         [](ChainFixture&, const Sealed& s) { ASSERT_TRUE(QFile::remove(s.photoPaths[1])); },
         tampered, kPayloadChanged, 1},
        {"signature image replaced", 0,
         [](ChainFixture&, const Sealed& s) { writeFile(s.signaturePath, "png-forged"); }, tampered,
         kPayloadChanged, 1},
        {"logo replaced", 0,
         [](ChainFixture&, const Sealed& s) { writeFile(s.logoPath, "png-other-logo"); }, tampered,
         kPayloadChanged, 1},
        {"logo file removed", 0,
         [](ChainFixture&, const Sealed& s) { ASSERT_TRUE(QFile::remove(s.logoPath)); }, tampered,
         kPayloadChanged, 1},
        {"logo path cleared", 0,
         [](ChainFixture& f, const Sealed&) {
             await(f.db.execute(QStringLiteral("UPDATE company_profiles SET logo_path = NULL"), {},
                                QStringList{QStringLiteral("company_profiles")}));
         },
         tampered, kPayloadChanged, 1},
        {"registration number changed", 0,
         [](ChainFixture& f, const Sealed& s) {
             await(updateRows(f.db,
                              VehiclesCompanion().setRegistrationNumber(QStringLiteral("WX 54321")),
                              kWhereId, SqlArgs{s.vehicleId}));
         },
         tampered, kPayloadChanged, 1},
        {"marker moved in the fourth decimal", 0,
         [](ChainFixture& f, const Sealed& s) {
             // The live markers move from 0 to 0.0001 and from 0.25 to 0.2501, so the payload has
             // to keep at least four decimals. The deleted marker is left out because it is not
             // sealed.
             f.tamperRaw(QStringLiteral("UPDATE damage_markers SET x = x + 0.0001 "
                                        "WHERE protocol_id = ? AND is_deleted = 0"),
                         SqlArgs{s.id});
         },
         tampered, kPayloadChanged, 1},
        {"amendment reason changed", 1,
         [](ChainFixture& f, const Sealed& s) {
             f.tamperRaw(QStringLiteral("UPDATE amendments SET reason = 'inny' WHERE id = ?"),
                         SqlArgs{s.amendmentIds[0]});
         },
         tampered, kPayloadChanged, 2},
        {"seal 1 removed", 2,
         [](ChainFixture& f, const Sealed& s) {
             // Sequences 0 and 2 remain, so the walk expects 1 and finds 2.
             f.tamperRaw(QStringLiteral(
                             "DELETE FROM protocol_seals WHERE protocol_id = ? AND sequence = 1"),
                         SqlArgs{s.id});
         },
         tampered,
         QStringLiteral("Brakujące ogniwo łańcucha integralności (oczekiwano pozycji 1, "
                        "znaleziono 2) — ktoś usunął lub wstawił wpis poza aplikacją."),
         2},
        {"previous hash altered", 2,
         [sealsOf](ChainFixture& f, const Sealed& s) {
             // The previous hash is part of the node text, so this entry's own hash no longer fits
             // either. The broken link is what gets reported, which fixes the order of the two
             // checks.
             f.tamperRaw(sealsOf.arg(QStringLiteral("prev_hash = 'GENESIS'")) +
                             QStringLiteral(" AND sequence = 1"),
                         SqlArgs{s.id});
         },
         tampered, QStringLiteral("Łańcuch integralności jest przerwany na pozycji 1."), 3},
        {"payload hash altered", 0,
         [sealsOf](ChainFixture& f, const Sealed& s) {
             f.tamperRaw(sealsOf.arg(QStringLiteral("payload_hash = ?")),
                         SqlArgs{QString(64, QLatin1Char('0')), s.id});
         },
         tampered, changedEntry0, 1},
        {"timestamp altered", 0,
         [sealsOf](ChainFixture& f, const Sealed& s) {
             // The column holds whole seconds, so adding 1 moves the time by one second. That
             // alters the node text, and with it the recomputed hash.
             f.tamperRaw(sealsOf.arg(QStringLiteral("\"timestamp\" = \"timestamp\" + 1")),
                         SqlArgs{s.id});
         },
         tampered, changedEntry0, 1},
        {"signature altered", 0,
         [sealsOf](ChainFixture& f, const Sealed& s) {
             // A genuine signature of the device, but of other bytes.
             const QString other = await(f.keys.sign("another message"));
             f.tamperRaw(sealsOf.arg(QStringLiteral("signature = ?")), SqlArgs{other, s.id});
         },
         tampered, badSignature0, 1},
        {"payload and node hash rewritten without the key", 0,
         [sealsOf](ChainFixture& f, const Sealed& s) {
             const ProtocolSeal seal = f.chain(s.id)[0];
             const QString payload = QString(64, QLatin1Char('a'));
             // The node hash is recomputed from the false payload, so the entry agrees with itself
             // and the hash check passes. Only the signature, which cannot be renewed without the
             // private key, gives the change away.
             const QString node =
                 sealNodeText(s.id, 0, SealKind::seal, seal.prevHash(), payload,
                              sealTimestampText(seal.timestamp()), seal.devicePublicKey());
             f.tamperRaw(sealsOf.arg(QStringLiteral("payload_hash = ?, node_hash = ?")),
                         SqlArgs{payload, sha256Hex(node.toUtf8()), s.id});
         },
         tampered, badSignature0, 1},
        {"referenced amendment deleted", 1,
         [](ChainFixture& f, const Sealed& s) {
             // The seal stays behind and still points to the deleted row. The message differs from
             // the one for a changed payload, because the payload cannot be computed without the
             // amendment.
             f.tamperRaw(QStringLiteral("DELETE FROM amendments WHERE id = ?"),
                         SqlArgs{s.amendmentIds[0]});
         },
         tampered,
         QStringLiteral("Ostatni wpis integralności odwołuje się do korekty, której nie ma już "
                        "w bazie."),
         2},
        {"status set back to draft", 1,
         [](ChainFixture& f, const Sealed& s) {
             // The status alone does not make a protocol a draft again: seals exist, so the chain
             // is checked, and the payload no longer matches.
             f.tamperRaw(QStringLiteral("UPDATE protocols SET status = 'draft' WHERE id = ?"),
                         SqlArgs{s.id});
         },
         tampered, kPayloadChanged, 2},
        {"seal of the last amendment removed", 2,
         [](ChainFixture& f, const Sealed& s) {
             // What remains, sequences 0 and 1, is an unbroken chain in itself. The loss shows
             // only against the amendments table, where two rows call for a last entry at position
             // 2.
             f.tamperRaw(QStringLiteral(
                             "DELETE FROM protocol_seals WHERE protocol_id = ? AND sequence = 2"),
                         SqlArgs{s.id});
         },
         tampered,
         QStringLiteral("Brakujące ogniwo łańcucha integralności (oczekiwano pozycji 2, "
                        "znaleziono 1) — ktoś usunął lub wstawił wpis poza aplikacją."),
         2},
        {"seal of the only amendment removed", 1,
         [](ChainFixture& f, const Sealed& s) {
             f.tamperRaw(QStringLiteral(
                             "DELETE FROM protocol_seals WHERE protocol_id = ? AND sequence = 1"),
                         SqlArgs{s.id});
         },
         tampered,
         QStringLiteral("Brakujące ogniwo łańcucha integralności (oczekiwano pozycji 1, "
                        "znaleziono 0) — ktoś usunął lub wstawił wpis poza aplikacją."),
         1},
        {"an amendment sealed a second time", 2,
         [](ChainFixture& f, const Sealed& s) {
             // The service itself adds this entry, so its link, hash and signature are all
             // genuine. It lands at sequence 3 but refers to the first amendment, whose place is
             // position 1, and that mismatch is what gets reported.
             SealChainService& service = f.seals;
             const QString amendmentId = s.amendmentIds[0];
             auto again = [&service, &s, amendmentId](Transaction& tx) -> QCoro::Task<void> {
                 SqlArgs byId{amendmentId};
                 const SqlRows rows = co_await tx.select(kSelectAmendment, byId);
                 co_await service.sealAmendment(tx, s.id, readRow<Amendment>(rows.front()));
             };
             await(f.db.transaction(again));
         },
         tampered,
         QStringLiteral("Brakujące ogniwo łańcucha integralności (oczekiwano pozycji 1, "
                        "znaleziono 3) — ktoś usunął lub wstawił wpis poza aplikacją."),
         4},
        {"reason of the first of two amendments changed", 2,
         [](ChainFixture& f, const Sealed& s) {
             // The last seal belongs to the second amendment, yet the change to the first one is
             // found, so the payload of a seal also covers the amendments before it.
             f.tamperRaw(QStringLiteral("UPDATE amendments SET reason = 'inny' WHERE id = ?"),
                         SqlArgs{s.amendmentIds[0]});
         },
         tampered, kPayloadChanged, 3},
        {"seal kind that names nothing", 1,
         [sealsOf](ChainFixture& f, const Sealed& s) {
             // Reading such a row as a record would throw over the unknown name. The check has to
             // report it as a changed entry instead of failing with a read error.
             f.tamperRaw(sealsOf.arg(QStringLiteral("kind = 'pieczec'")) +
                             QStringLiteral(" AND sequence = 1"),
                         SqlArgs{s.id});
         },
         tampered,
         QStringLiteral("Wpis integralności na pozycji 1 został zmieniony po zapisaniu — "
                        "przeliczony hash się nie zgadza z zapisanym."),
         2},
        {"a byte changed in the kept earlier logo", 0,
         [](ChainFixture& f, const Sealed& s) {
             // The kept copy differs from the sealed logo by one letter and the current logo is
             // different as well, so neither file has the sealed content. A kept file counts by
             // its content and not by merely being there.
             const QString kept = keepEarlierLogo(f.dir.dataDir(), s.logoPath, true);
             writeFile(s.logoPath, "png-new-logo");
             writeFile(kept, "png-lOgo");
         },
         tampered, kPayloadChanged, 1},
        // A logo changed or removed as the program does it keeps the old file.
        {"logo replaced, the earlier one kept", 1,
         [](ChainFixture& f, const Sealed& s) {
             // The copy has to be made while the old bytes are still at the logo's path; after the
             // next line they would be gone.
             keepEarlierLogo(f.dir.dataDir(), s.logoPath, false);
             writeFile(s.logoPath, "png-new-logo");
         },
         valid, QStringLiteral("Łańcuch integralności kompletny i zweryfikowany (2 wpisy)."), 2},
        {"logo removed, the earlier one kept", 0,
         [](ChainFixture& f, const Sealed& s) {
             keepEarlierLogo(f.dir.dataDir(), s.logoPath, true);
             await(f.db.execute(QStringLiteral("UPDATE company_profiles SET logo_path = NULL"), {},
                                QStringList{QStringLiteral("company_profiles")}));
         },
         valid, oneEntry, 1},
        // Not sealed: marker notes, and photos and markers marked deleted.
        {"marker note changed", 0,
         [](ChainFixture& f, const Sealed& s) {
             // This touches every marker of the protocol, live ones included, so the result shows
             // that the notes of live markers are not sealed either.
             f.tamperRaw(
                 QStringLiteral("UPDATE damage_markers SET note = 'inna' WHERE protocol_id = ?"),
                 SqlArgs{s.id});
         },
         valid, oneEntry, 1},
        {"deleted photo's file overwritten", 0,
         [](ChainFixture&, const Sealed& s) { writeFile(s.deletedPhotoPath, "anything"); }, valid,
         oneEntry, 1},
    };

    // Each case gets a new fixture, since tampering leaves the guard triggers dropped and the data
    // changed. The chain is verified once before the change, so the final report can be put down
    // to the tampering alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChainFixture f;
        const Sealed s = f.sealedProtocol(c.amendments);
        ASSERT_EQ(f.verify(s.id).status, valid);
        c.tamper(f, s);
        expectReport(f.verify(s.id), c.status, c.message, c.sealCount);
    }
}

TEST(SealChain, RestoredIntoAnotherSupportDirectoryStillVerifies)
{
    // Held by pointer so that the whole first installation, directory included, can be destroyed
    // in the middle of the test.
    auto original = std::make_unique<ChainFixture>();
    const Sealed s = original->sealedProtocol(1);
    // Closed before copying, because only the main database file is taken over and it has to be
    // complete by then.
    await(original->db.close());

    // The restored copy: the database file with its old absolute paths, and
    // the photos and branding folders, in a support directory elsewhere.
    test::TempDataDir restored;
    ASSERT_TRUE(QFile::copy(original->dir.filePath(AppDatabase::fileName()),
                            restored.filePath(AppDatabase::fileName())));
    for (const QString& folder : {QStringLiteral("photos"), QStringLiteral("branding")}) {
        // The search goes into subfolders because photos lie two levels down, under the year and
        // the protocol id. Paths relative to the old root rebuild the same layout in the new one.
        QDirIterator it(original->dir.filePath(folder), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile source(path);
            ASSERT_TRUE(source.open(QIODevice::ReadOnly));
            writeFile(restored.filePath(QDir(original->dir.path()).relativeFilePath(path)),
                      source.readAll());
        }
    }
    const QString oldRoot = original->dir.path();
    original.reset();
    // With the old files gone, the absolute paths in the database lead nowhere. If they still
    // existed, the check could read them there and pass without finding the restored copies.
    ASSERT_FALSE(QFileInfo::exists(s.photoPaths[0]));

    // Another computer: its own database connection, key and device id.
    AppDatabase db(restored.dataDir());
    UtcClock clock;
    // This store starts empty, without the key that signed the seals. Verification still succeeds,
    // as each seal carries the public key needed to check it.
    welmora::test::MemorySecretStore secrets;
    DeviceKeyStore keys(secrets);
    DeviceIdentity identity(restored.dataDir());
    SealChainService seals(db, keys, identity, clock, restored.dataDir());
    const SqlRows rows = await(db.select(QStringLiteral("SELECT file_path FROM photos LIMIT 1")));
    // Confirms that the copied rows still hold the old absolute paths, so a valid report means the
    // files were found by their place below the new directory.
    ASSERT_TRUE(rows.front().text(u"file_path").startsWith(oldRoot));

    const IntegrityReport report = await(seals.verifyProtocol(s.id));
    expectReport(report, ProtocolIntegrityStatus::valid,
                 QStringLiteral("Łańcuch integralności kompletny i zweryfikowany (2 wpisy)."), 2);

    // The files found there are the ones read: a change to one shows.
    writeFile(restored.filePath(QDir(oldRoot).relativeFilePath(s.signaturePath)), "png-forged");
    EXPECT_EQ(await(seals.verifyProtocol(s.id)).message, kPayloadChanged);
}

TEST(SealChain, AFailedSealRollsTheCallersTransactionBack)
{
    ChainFixture f;
    const Sealed s = f.draft();
    // Not prepared, and the secret store cannot be read: signing fails inside
    // the transaction, after the protocol's row was already updated.
    f.secrets.failReadsWith(QStringLiteral("magazyn zablokowany"));
    // The exception has to come through the transaction to the caller unchanged; turned into a
    // result, it would let the closing look successful.
    EXPECT_THROW(f.finalize(s), SigningKeyException);

    const SqlRows rows = await(
        f.db.select(QStringLiteral("SELECT status FROM protocols WHERE id = ?"), SqlArgs{s.id}));
    // The row had already been set to finalized inside the transaction. Reading "draft" shows that
    // the update was undone along with the seal, so no protocol is left closed without one.
    EXPECT_EQ(rows.front().text(u"status"), QStringLiteral("draft"));
    EXPECT_TRUE(f.chain(s.id).empty());

    // A seal whose kind and amendment disagree is refused before anything is written.
    f.secrets.failReadsWith(QString());
    SealChainService& service = f.seals;
    auto mismatched = [&service, &s](Transaction& tx) -> QCoro::Task<void> {
        // An amendment seal has to name its amendment, and none is given here.
        co_await service.appendSeal(tx, s.id, SealKind::amendment, std::nullopt);
    };
    EXPECT_THROW(await(f.db.transaction(mismatched)), InvalidArgumentException);
    EXPECT_TRUE(f.chain(s.id).empty());
}

TEST(SealChain, VerifyingDoesNotWaitForAWriterOnAnotherConnection)
{
    ChainFixture f;
    const Sealed s = f.sealedProtocol(1);
    // Another connection holds the write lock, as a long write elsewhere would.
    SqliteConnection writer(f.db.filePath());
    // IMMEDIATE takes the write lock at once, while a plain BEGIN would wait until the first write
    // and leave nothing for the check to run into.
    writer.executeScript(QStringLiteral("BEGIN IMMEDIATE"));
    // Starts with a status that the test does not accept, so a check that throws cannot leave a
    // passing value behind.
    IntegrityReport report{ProtocolIntegrityStatus::draft, QString(), 0};
    EXPECT_NO_THROW(report = f.verify(s.id));
    EXPECT_EQ(report.status, ProtocolIntegrityStatus::valid) << report.message.toStdString();
    // And the check left no lock behind: the writer commits.
    writer.execute(QStringLiteral("UPDATE clients SET notes = 'x'"));
    EXPECT_NO_THROW(writer.executeScript(QStringLiteral("COMMIT")));
}

namespace {

// The id is taken by value so that it lives in the coroutine's frame across suspensions. The
// output is a reference, so the caller has to keep it alive until the task ends; once filled, it
// also serves as the sign that the check is over.
QCoro::Task<void> verifyInto(SealChainService& seals, QString protocolId,
                             std::optional<IntegrityReport>& out)
{
    IntegrityReport report = co_await seals.verifyProtocol(std::move(protocolId));
    out = std::move(report);
}

// Sends statements one after another while the check runs and notes how long
// each waited for its answer; only answers that came before the check ended
// are kept.
QCoro::Task<void> selectTimed(Database& db, const std::optional<IntegrityReport>& report,
                              std::vector<qint64>& answersMs)
{
    // Sends at most five statements, the next one only after the answer to the last, and stops as
    // soon as the check has its result.
    for (int i = 0; i < 5 && !report.has_value(); ++i) {
        QElapsedTimer clock;
        clock.start();
        co_await db.select(QStringLiteral("SELECT count(*) FROM protocols"));
        // Tested again because the check may have ended while this statement was waiting. Such an
        // answer says nothing about waiting during the hashing and is dropped.
        if (!report.has_value()) {
            answersMs.push_back(clock.elapsed());
        }
    }
}

}  // namespace

// The check's transaction holds only the reading of rows: a statement sent
// while the photos of a large protocol are hashed is answered at once.
TEST(SealChain, AStatementIsAnsweredWhileTheFilesOfALargeProtocolAreHashed)
{
    ChainFixture f;
    Sealed s = f.draft();
    // Photos of a phone's size, 40 MB each: hashing them takes far longer
    // than the answer may.
    QByteArray large(40 << 20, '\0');
    // Writes a changing value at every 4096th byte, so the content is not one long run of zeros.
    for (qsizetype i = 0; i < large.size(); i += 4096) {
        large[i] = char(i / 4096);
    }
    // The small files are replaced before the protocol is closed. Doing it afterwards would count
    // as tampering, and the final status would not be valid.
    for (const QString& path : s.photoPaths) {
        writeFile(path, large);
    }
    await(f.seals.prepareSigning());
    f.finalize(s);

    // Both variables are declared before the tasks that hold references to them, so they are
    // destroyed after those tasks.
    std::optional<IntegrityReport> report;
    std::vector<qint64> answersMs;
    // The task is not awaited here. It runs up to its first suspension and then continues from the
    // event loop, which leaves room to start the timed statements beside it.
    auto verifying = verifyInto(f.seals, s.id, report);
    // Sent once the check's transaction has begun: behind it in the queue.
    QCoreApplication::processEvents();
    auto selecting = selectTimed(f.db, report, answersMs);
    // Waiting runs the event loop, and that is what moves both tasks forward. The assertion also
    // guarantees that the report can be dereferenced at the end.
    ASSERT_TRUE(test::waitUntil([&] { return report.has_value(); }, 60000));
    // Statements stuck behind the hashing would wait for its end, so at most
    // one would be answered before it; answered at once, several are. The
    // quickest answer tells the queue apart from a busy machine's scheduling.
    ASSERT_GE(answersMs.size(), 3u) << "statements waited for the check to end";
    EXPECT_LE(*std::min_element(answersMs.begin(), answersMs.end()), 20);
    EXPECT_EQ(report->status, ProtocolIntegrityStatus::valid) << report->message.toStdString();
}
