/*
 * Closes two handovers in a temporary support directory, backs it up and restores the backup
 * twice: over the same directory, then into a new one after the first is deleted. After each
 * restore a new set of store services opens the data, and both protocols must still have a valid
 * integrity status. The service sets share one secret store, while the data have to come from the
 * restored directory. The live database is closed before the restore over it, and the second
 * directory is opened only once the restore has filled it.
 */
#include "settings/core/BackupService.h"
#include "store/files/ProtocolFileStore.h"
#include "store/integrity/DeviceIdentity.h"
#include "store/integrity/DeviceKeyStore.h"
#include "store/integrity/SealChainService.h"
#include "store/records/Companions.h"
#include "store/repositories/ClientRepository.h"
#include "store/repositories/FirstProtocolMarker.h"
#include "store/repositories/PhotoRepository.h"
#include "store/repositories/ProtocolRepository.h"
#include "store/repositories/VehicleRepository.h"
#include "store/schema/AppDatabase.h"
#include "store/sql/RowWriter.h"
#include "support/FakeSeams.h"
#include "support/Await.h"
#include "support/MemorySecretStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace welmora;
using test::await;

namespace {

// The store services of one support directory, as start-up builds them.
struct Installation {
    // Members are initialised in the order they are declared below, not in the order of this list.
    // db, keys, identity and marker therefore have to stay declared above the services built from
    // them, and on destruction the repositories go before the database.
    explicit Installation(const QString& root, store::SecretStore& secrets)
        : dataDir(root),
          db(std::make_unique<store::AppDatabase>(dataDir)),
          keys(secrets),
          identity(dataDir),
          seals(*db, keys, identity, clock, dataDir),
          protocols(*db, clock, identity, seals, marker, dataDir),
          photos(*db, clock, dataDir),
          clients(*db, clock),
          vehicles(*db, clock)
    {
    }

    // A closed handover with two photos, the client's signature and the
    // company logo in force.
    QString closedProtocol(const QString& registration, const QString& sourceFolder)
    {
        const store::Client client = await(clients.create(QStringLiteral("Jan Kowalski")));
        const store::Vehicle vehicle = await(vehicles.create(registration));
        const store::Protocol draft = await(protocols.createIssueDraft(client.id(), vehicle.id()));
        store::ProtocolFileStore files(dataDir);
        // Each round writes a source photo with content of its own, such as "jpeg WX 11110" for
        // the first photo of WX 1111, and records the copy made by the file store, not the source.
        // The photos are added while the protocol is still a draft.
        for (int i = 0; i < 2; ++i) {
            const QString source = sourceFolder + QStringLiteral("/zdjecie%1.JPG").arg(i);
            QFile f(source);
            // EXPECT rather than ASSERT, because the fatal macros return without a value, which a
            // function returning QString cannot do.
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("jpeg " + registration.toUtf8() + QByteArray::number(i));
            f.close();
            const QString copy = await(files.copyPhoto(draft.id(), source, clock.nowLocal()));
            await(photos.addPhoto(store::PhotoAngle::front, copy, draft.id()));
        }
        const QString signature = await(
            files.saveSignaturePng(QByteArray("png signature"), draft.id(), clock.nowLocal()));
        // The PDF path is passed on but no PDF is written here, so a handover leaves three files:
        // two photos and one signature.
        const store::Protocol closed = await(protocols.finalize(
            draft.id(), store::SignaturePngPath(signature), store::PdfPath(signature + ".pdf")));
        return closed.id();
    }

    // Has to run before closedProtocol() for the logo to be in force when a handover is closed.
    void setLogo()
    {
        QDir().mkpath(dataDir.filePath(QStringLiteral("branding")));
        const QString logo = dataDir.filePath(QStringLiteral("branding/logo.png"));
        QFile f(logo);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("company logo");
        f.close();
        await(store::upsertRow(*db, store::CompanyProfilesCompanion::insert(clock.now())
                                        .setCompanyName(QStringLiteral("Auto-Serwis"))
                                        .setLogoPath(logo)));
    }

    store::DataDir dataDir;
    store::UtcClock clock;
    std::unique_ptr<store::AppDatabase> db;
    store::DeviceKeyStore keys;
    store::DeviceIdentity identity;
    test::RecordingFirstProtocolMarker marker;
    store::SealChainService seals;
    store::ProtocolRepository protocols;
    store::PhotoRepository photos;
    store::ClientRepository clients;
    store::VehicleRepository vehicles;
};

store::ProtocolIntegrityStatus statusOf(Installation& at, const QString& id)
{
    return await(at.protocols.integrityStatus(id)).status;
}

}  // namespace

TEST(BackupEndToEnd, RestoredProtocolsStillVerifyHereAndUnderAnotherSupportDirectory)
{
    // Lives outside the support directories and outlasts all three installations, so the same
    // secrets are at hand after each restore.
    welmora::test::MemorySecretStore secrets;
    QTemporaryDir sources;
    QTemporaryDir backups;
    const QString backupFolder = backups.filePath(QStringLiteral("kopia"));
    QStringList ids;

    auto original = std::make_unique<QTemporaryDir>();
    {
        Installation live(original->path(), secrets);
        ASSERT_FALSE(await(store::probeDatabase(*live.db)));
        live.setLogo();
        ids << live.closedProtocol(QStringLiteral("WX 1111"), sources.path());
        ids << live.closedProtocol(QStringLiteral("WX 2222"), sources.path());
        for (const QString& id : ids) {
            ASSERT_EQ(statusOf(live, id), store::ProtocolIntegrityStatus::valid);
        }
        settings::BackupService service(live.dataDir, live.clock);
        // Two handovers with three files each give 2 x 3 = 6. The logo written by setLogo() is not
        // in this count.
        const settings::BackupResult result = await(service.createBackup(backupFolder, *live.db));
        EXPECT_EQ(result.photoFiles, 6);  // four photos and two signatures

        // Restoring over the same installation.
        await(live.db->close());
        await(service.restore(backupFolder));
    }
    {
        // New services on the old path, so nothing but the secrets is carried over in memory from
        // before the restore.
        Installation reopened(original->path(), secrets);
        for (const QString& id : ids) {
            EXPECT_EQ(statusOf(reopened, id), store::ProtocolIntegrityStatus::valid);
        }
    }

    // Another computer: a new support directory at another path, the old one gone.
    original.reset();
    QTemporaryDir elsewhere;
    const QString otherRoot = elsewhere.filePath(QStringLiteral("inny-profil/Welmora"));
    ASSERT_TRUE(QDir().mkpath(otherRoot));
    store::UtcClock clock;
    settings::BackupService service(store::DataDir(otherRoot), clock);
    await(service.restore(backupFolder));
    Installation moved(otherRoot, secrets);
    ASSERT_FALSE(await(store::probeDatabase(*moved.db)));
    for (const QString& id : ids) {
        const store::IntegrityReport report = await(moved.protocols.integrityStatus(id));
        EXPECT_EQ(report.status, store::ProtocolIntegrityStatus::valid)
            << report.message.toStdString();
    }
    // The stored rows still name the old places; only reading resolves them.
    const auto rows = await(moved.db->select(QStringLiteral("SELECT file_path FROM photos")));
    // Calling front() on an empty result would be undefined, so the test ends here if no row came
    // back.
    ASSERT_FALSE(rows.empty());
    EXPECT_FALSE(rows.front().text(u"file_path").startsWith(otherRoot));
}
