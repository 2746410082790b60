// Talks to the real Secret Service of the session (scripts/session.sh starts
// a private one, unlocked, with its keyring in a temporary folder).

#include "store/records/Domain.h"
#include "store/platform/KeychainSecretStore.h"
#include "support/Await.h"

#include <gtest/gtest.h>

#include <qt6keychain/keychain.h>
#include <QCoro/QCoroSignal>
#include <QProcess>

using namespace welmora::store;
using welmora::test::await;

namespace {

const QString kService = QString::fromLatin1(KeychainSecretStore::kServiceName);

QCoro::Task<QKeychain::Error> runJob(QKeychain::Job* job)
{
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return job->error();
}

// Whether a Secret Service runs on the session bus. Asked without touching
// it: a call would start one through D-Bus activation, with files in $HOME.
bool secretServiceRunning()
{
    QProcess dbusSend;
    dbusSend.start(
        QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"),
         QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
         QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
         QStringLiteral("string:org.freedesktop.secrets")});
    if (!dbusSend.waitForFinished(10000)) {
        return false;
    }
    return dbusSend.readAllStandardOutput().contains("boolean true");
}

// Why the secure store cannot be used here, or empty when it can: a probe
// entry must be written and removed.
QString unavailableReason()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return QStringLiteral("no D-Bus session bus");
    }
    if (!secretServiceRunning()) {
        return QStringLiteral("no Secret Service on the session bus");
    }
    const QString key = QStringLiteral("wlm_test_probe_") + newId();
    QKeychain::WritePasswordJob write(kService);
    write.setAutoDelete(false);
    write.setInsecureFallback(false);
    write.setKey(key);
    write.setTextData(QStringLiteral("probe"));
    if (await(runJob(&write)) != QKeychain::NoError) {
        return QStringLiteral("the Secret Service refuses a write: ") + write.errorString();
    }
    QKeychain::DeletePasswordJob remove(kService);
    remove.setAutoDelete(false);
    remove.setKey(key);
    await(runJob(&remove));
    return {};
}

class RealKeychain : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString reason = unavailableReason();
        if (reason.isEmpty()) {
            return;
        }
        // Where the session promises a Secret Service, its absence is a failure.
        if (qEnvironmentVariable("WELMORA_SECRET_SERVICE") == u"required") {
            FAIL() << reason.toStdString();
        }
        GTEST_SKIP() << reason.toStdString();
    }
    void TearDown() override
    {
        for (const QString& key : written_) {
            QKeychain::DeletePasswordJob job(kService);
            job.setAutoDelete(false);
            job.setKey(key);
            await(runJob(&job));
        }
    }
    QString testKey()
    {
        written_.push_back(QStringLiteral("wlm_test_") + newId());
        return written_.back();
    }

    std::vector<QString> written_;
};

}  // namespace

TEST_F(RealKeychain, WritesReadsAndReportsMissingEntries)
{
    KeychainSecretStore store;
    const QString key = testKey();
    EXPECT_EQ(await(store.read(key)), std::nullopt);

    await(store.write(key, QStringLiteral("pierwsza wartość")));
    EXPECT_EQ(await(store.read(key)), QStringLiteral("pierwsza wartość"));
    await(store.write(key, QStringLiteral("druga")));
    EXPECT_EQ(await(store.read(key)), QStringLiteral("druga"));

    // The entry sits under the program's service name.
    QKeychain::ReadPasswordJob raw(kService);
    raw.setAutoDelete(false);
    raw.setKey(key);
    ASSERT_EQ(await(runJob(&raw)), QKeychain::NoError);
    EXPECT_EQ(raw.textData(), QStringLiteral("druga"));
}
