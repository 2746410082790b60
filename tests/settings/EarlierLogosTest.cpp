/*
 * Checks that protocols closed under a company logo remain valid after that logo is replaced or
 * removed, because its bytes are kept in a separate folder under a name made from their SHA-256
 * hash. LogoHistory changes the logo in the order of stage, database row and commit, and closes
 * protocols in between through the real repository and seal service. One test follows five
 * protocols through three logos and then alters a kept file; the other calls keepEarlierLogo
 * directly for repeated content and for a name without an extension.
 */
#include "settings/core/CompanyLogoFiles.h"
#include "store/files/EarlierLogos.h"
#include "store/integrity/DeviceIdentity.h"
#include "store/integrity/DeviceKeyStore.h"
#include "store/integrity/SealChainService.h"
#include "store/records/Companions.h"
#include "store/repositories/FirstProtocolMarker.h"
#include "store/repositories/ProtocolRepository.h"
#include "store/schema/AppDatabase.h"
#include "store/sql/RowWriter.h"
#include "support/Await.h"
#include "support/MemorySecretStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace welmora;
using test::await;

namespace {

// Fills the repository's dependency with a task that completes without doing anything.
struct NoMarker final : store::FirstProtocolMarker {
    QCoro::Task<void> markFirstProtocolOnce() override { co_return; }
};

// Creates missing parent folders and replaces existing content. A failed ASSERT_TRUE leaves only
// this helper, so the calling test goes on with the failure recorded.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that cannot be opened reads as empty and cannot be told from one that is empty.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Protocols closed through the repository while the company logo changes
// the way the settings page changes it.
struct LogoHistory {
    // Members are constructed in this order and several take references to earlier ones: seals
    // uses db, keys, identity and clock, and protocols uses seals and marker. Keep the order when
    // adding one. Destruction runs backwards, so the database is closed before its folder goes.
    test::TempDataDir dir;
    QTemporaryDir pickedFrom;
    store::AppDatabase db{dir.dataDir()};
    store::ManualClock clock{store::DateTime::utcTime(2026, 3, 14, 10, 0)};
    test::MemorySecretStore secrets;
    store::DeviceKeyStore keys{secrets};
    store::DeviceIdentity identity{dir.dataDir()};
    store::SealChainService seals{db, keys, identity, clock, dir.dataDir()};
    NoMarker marker;
    store::ProtocolRepository protocols{db, clock, identity, seals, marker, dir.dataDir()};
    settings::CompanyLogoFiles logos{dir.dataDir()};
    // Stored path of the logo committed last; unset before the first one and after removeLogo. The
    // next stage call receives it as the logo to be replaced.
    std::optional<QString> logoInForce;

    LogoHistory()
    {
        const store::DateTime now = clock.now();
        // The client and the vehicle that closeProtocol refers to by the ids c1 and v1.
        await(store::insertRow(db, store::ClientsCompanion::insert("c1", now, now, "Jan Nowak")));
        await(store::insertRow(db, store::VehiclesCompanion::insert("v1", now, now, "WX 1")));
    }

    // Writes the same profile again with another logo path; nullopt stands for no logo.
    void writeRow(const std::optional<QString>& logoPath)
    {
        await(store::upsertRow(db, store::CompanyProfilesCompanion::insert(clock.now())
                                       .setCompanyName(QStringLiteral("Auto-Serwis"))
                                       .setLogoPath(logoPath)));
    }

    // A picked image stored as the new logo: staged, the row, then committed.
    void changeLogo(const QString& pickedName, const QByteArray& content)
    {
        const QString picked = pickedFrom.filePath(pickedName);
        writeBytes(picked, content);
        const auto staged = logos.stage(picked, logoInForce.value_or(QString()));
        writeRow(staged.storedPath);
        logos.commit(staged);
        logoInForce = staged.storedPath;
    }

    void removeLogo()
    {
        // The row is cleared before the files go, so it does not name a logo that has already been
        // removed.
        writeRow(std::nullopt);
        logos.removeAll();
        logoInForce.reset();
    }

    QString closeProtocol()
    {
        // Gives each protocol its own time: the first is closed at 10:01, the fifth at 10:05.
        clock.advanceSecs(60);
        const store::Protocol draft = await(protocols.createIssueDraft("c1", "v1"));
        const QString folder = dir.filePath(QStringLiteral("photos/2026/") + draft.id());
        // Both files must exist before finalize is given their paths. The id in the signature's
        // bytes makes them differ between protocols.
        writeBytes(folder + QStringLiteral("/podpis.png"), "png " + draft.id().toUtf8());
        writeBytes(folder + QStringLiteral("/wydanie.pdf"), "%PDF");
        await(protocols.finalize(draft.id(),
                                 store::SignaturePngPath(folder + QStringLiteral("/podpis.png")),
                                 store::PdfPath(folder + QStringLiteral("/wydanie.pdf"))));
        return draft.id();
    }

    store::ProtocolIntegrityStatus statusOf(const QString& id)
    {
        return await(protocols.integrityStatus(id)).status;
    }
};

// 64 hexadecimal digits followed by the extension, which includes its dot and keeps its case: logo
// C ends in ".JPG".
QString keptNameOf(const QByteArray& content, const QString& extension)
{
    return QString::fromLatin1(
               QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()) +
           extension;
}

}  // namespace

TEST(EarlierLogos, EveryProtocolStaysValidUnderTheLogoItWasClosedWith)
{
    LogoHistory h;
    const QString beforeAnyLogo = h.closeProtocol();
    h.changeLogo(QStringLiteral("pierwsze.png"), "logo A");
    const QString underA = h.closeProtocol();
    h.changeLogo(QStringLiteral("drugie.png"), "logo B");  // the same stored name, logo.png
    const QString underB = h.closeProtocol();
    h.changeLogo(QStringLiteral("trzecie.JPG"), "logo C");  // another name, logo.JPG
    const QString underC = h.closeProtocol();
    h.removeLogo();
    const QString withoutLogo = h.closeProtocol();

    // The replaced and removed logos are kept, named by their content.
    const QString kept = store::earlierLogosFolder(h.dir.dataDir());
    QStringList expectedKept{keptNameOf("logo A", ".png"), keptNameOf("logo B", ".png"),
                             keptNameOf("logo C", ".JPG")};
    // The hashes do not follow the order in which the logos were used, so the list is sorted like
    // the directory listing.
    expectedKept.sort();
    EXPECT_EQ(QDir(kept).entryList(QDir::Files, QDir::Name), expectedKept);
    EXPECT_EQ(QDir(h.dir.filePath(QStringLiteral("branding"))).entryList(QDir::Files),
              QStringList{});

    for (const QString& id : {beforeAnyLogo, underA, underB, underC, withoutLogo}) {
        EXPECT_EQ(h.statusOf(id), store::ProtocolIntegrityStatus::valid) << id.toStdString();
    }

    // One byte changed in a kept logo: the protocols sealed under it, only those.
    const QString keptB = QDir(kept).filePath(keptNameOf("logo B", ".png"));
    // "logo b" has the same six bytes in length as "logo B", so neither the name nor the size of
    // the file gives the change away, only its content.
    writeBytes(keptB, "logo b");
    EXPECT_EQ(h.statusOf(underB), store::ProtocolIntegrityStatus::tampered);
    for (const QString& id : {beforeAnyLogo, underA, underC, withoutLogo}) {
        EXPECT_EQ(h.statusOf(id), store::ProtocolIntegrityStatus::valid) << id.toStdString();
    }
}

TEST(EarlierLogos, KeepingAContentKeptAlreadyAddsNoSecondFile)
{
    test::TempDataDir dir;
    const QString logo = dir.filePath(QStringLiteral("branding/logo.png"));
    writeBytes(logo, "the same logo");
    // With false the logo is copied, with true it is moved.
    const QString first = store::keepEarlierLogo(dir.dataDir(), logo, false);
    EXPECT_TRUE(QFileInfo::exists(logo)) << "a copy leaves the logo in place";
    EXPECT_EQ(bytesOf(first), QByteArray("the same logo"));

    // The content is already there, so the first path is returned and no file is added, but the
    // original is still removed as a move requires.
    const QString second = store::keepEarlierLogo(dir.dataDir(), logo, true);
    EXPECT_EQ(second, first);
    EXPECT_FALSE(QFileInfo::exists(logo));
    EXPECT_EQ(store::earlierLogoFiles(dir.dataDir()), QStringList{first});

    // A name without an extension keeps none.
    const QString bare = dir.filePath(QStringLiteral("branding/logo"));
    writeBytes(bare, "bare");
    EXPECT_EQ(QFileInfo(store::keepEarlierLogo(dir.dataDir(), bare, true)).fileName(),
              keptNameOf("bare", QString()));
}
