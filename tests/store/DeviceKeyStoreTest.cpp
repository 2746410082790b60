/*
 * Checks how an Ed25519 key pair is made from a 32-byte seed kept as base64 text in a secret
 * store, here one in memory that counts reads and writes and can be told to fail. The first call
 * for the public key or a signature reads the entry, stores a new seed if there is none, and keeps
 * the key pair for later calls. A failure surfaces as SigningKeyException and keeps nothing, so
 * the next call starts again. Overlapping calls share one read, even across two key stores on the
 * same secret store. verifySignature() stands apart: it needs only the message and two base64
 * texts.
 */
#include "store/integrity/DeviceKeyStore.h"
#include "support/Await.h"
#include "support/MemorySecretStore.h"

#include <gtest/gtest.h>

using namespace welmora::store;
using welmora::test::await;

namespace {

// The name of the entry, not the seed itself. Tests use it to plant or inspect the stored value
// behind the key store's back.
const QString kKey = QString::fromLatin1(DeviceKeyStore::kSeedKey);

// RFC 8032, section 7.1, test 1.
const QByteArray kRfcSeed =
    QByteArray::fromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
const QByteArray kRfcPublicKey =
    QByteArray::fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
// The signature of an empty message, which is why the tests that compare with it sign
// QByteArray().
const QByteArray kRfcEmptySignature = QByteArray::fromHex(
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b4"
    "6bd25bf5f0595bbe24655141438e7a100b");

QString base64(const QByteArray& data)
{
    return QString::fromLatin1(data.toBase64());
}

}  // namespace

TEST(DeviceKeyStore, EmptyStoreGetsOneSeedThatLaterKeyStoresReuse)
{
    welmora::test::MemorySecretStore secrets;
    DeviceKeyStore first(secrets);
    const QString publicKey = await(first.publicKeyBase64());
    // 32 bytes make 44 base64 characters: ten groups of three bytes give 40, and the last two
    // bytes give four more, one of them padding.
    EXPECT_EQ(publicKey.size(), 44);
    const std::optional<QString> stored = secrets.value(kKey);
    // Fatal on purpose, because the next lines dereference the optional.
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 44);
    EXPECT_EQ(QByteArray::fromBase64(stored->toLatin1()).size(), 32);
    EXPECT_NE(*stored, publicKey);  // the seed, not the public key

    // The second key store must arrive at the same key, and the single write shows that it stored
    // no seed of its own.
    DeviceKeyStore second(secrets);
    EXPECT_EQ(await(second.publicKeyBase64()), publicKey);
    EXPECT_EQ(secrets.writeCount(), 1);
    // The key pair is kept: no further reading of the store.
    const int reads = secrets.readCount();
    await(first.sign("x"));
    EXPECT_EQ(secrets.readCount(), reads);
}

TEST(DeviceKeyStore, KnownSeedGivesKnownKeyAndSignature)
{
    welmora::test::MemorySecretStore secrets;
    secrets.setValue(kKey, base64(kRfcSeed));
    DeviceKeyStore keys(secrets);
    EXPECT_EQ(await(keys.publicKeyBase64()), base64(kRfcPublicKey));
    // Ed25519 signatures are deterministic, so the result can be compared with a fixed text. Its
    // 64 bytes make 88 base64 characters.
    const QString signature = await(keys.sign(QByteArray()));
    EXPECT_EQ(signature.size(), 88);
    EXPECT_EQ(signature, base64(kRfcEmptySignature));
    EXPECT_TRUE(verifySignature(QByteArray(), signature, base64(kRfcPublicKey)));
    EXPECT_EQ(secrets.writeCount(), 0);
}

TEST(DeviceKeyStore, KeptKeyPairServesEveryLaterCall)
{
    welmora::test::MemorySecretStore secrets;
    secrets.setValue(kKey, base64(kRfcSeed));
    DeviceKeyStore keys(secrets);
    // Six calls of both kinds, yet one read in total: signing and the public key use the same kept
    // pair.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(await(keys.publicKeyBase64()), base64(kRfcPublicKey));
        EXPECT_EQ(await(keys.sign(QByteArray())), base64(kRfcEmptySignature));
    }
    EXPECT_EQ(secrets.readCount(), 1);
}

TEST(DeviceKeyStore, SignatureVerifiesOnlyForItsMessageAndKey)
{
    welmora::test::MemorySecretStore secrets;
    DeviceKeyStore keys(secrets);
    const QByteArray message = QStringLiteral("GENESIS|protokół").toUtf8();
    const QString signature = await(keys.sign(message));
    const QString publicKey = await(keys.publicKeyBase64());
    EXPECT_TRUE(verifySignature(message, signature, publicKey));

    QByteArray flipped = QByteArray::fromBase64(signature.toLatin1());
    // Flips one bit and keeps the length at 64 bytes, so the refusal has to come from the
    // signature check and not from a size check.
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    struct Case {
        const char* name;
        QByteArray message;
        QString signature;
        QString publicKey;
    };
    // Each row spoils one of the three arguments and keeps the other two valid. The short
    // signature is still proper base64, but its 44 characters decode to 33 bytes instead of 64.
    // Malformed input has to give false, as an exception would fail the test.
    const Case refused[] = {
        {"other message", message + "!", signature, publicKey},
        {"other key", message, signature, base64(kRfcPublicKey)},
        {"changed signature", message, base64(flipped), publicKey},
        {"signature not base64", message, QStringLiteral("***"), publicKey},
        {"short signature", message, signature.left(44), publicKey},
        {"key not base64", message, signature, QStringLiteral("@@@@")},
        {"empty key", message, signature, QString()},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(verifySignature(c.message, c.signature, c.publicKey)) << c.name;
    }
}

// A seed that cannot be read or used must not be replaced by a new one, since that would change
// the device's public key.
TEST(DeviceKeyStore, StoreFailuresFailAndLeaveTheEntryUntouched)
{
    struct Case {
        const char* name;
        std::optional<QString> stored;
        QString readError;
        QString expectedMessageStart;
    };
    const QString readFailure =
        QStringLiteral("Nie udało się odczytać klucza podpisu z bezpiecznego magazynu: ");
    const QString damaged =
        QStringLiteral("Klucz podpisu zapisany w bezpiecznym magazynie jest uszkodzony");
    // Seeds of 31, 32 and 33 bytes all encode to 44 characters, so the length of the text cannot
    // tell them apart and the decoded size has to be checked. The row without padding has 43
    // characters; Qt's lenient decoder would still get 32 bytes from it, yet it counts as damaged.
    const Case cases[] = {
        {"read error on an empty store", std::nullopt, QStringLiteral("Brak usługi"), readFailure},
        {"locked store", base64(kRfcSeed), QStringLiteral("The collection is locked."),
         readFailure},
        {"not base64", QStringLiteral("to nie jest base64!"), QString(), damaged},
        {"31-byte seed", base64(kRfcSeed.left(31)), QString(), damaged},
        {"33-byte seed", base64(kRfcSeed + "x"), QString(), damaged},
        {"seed without padding", base64(kRfcSeed).chopped(1), QString(), damaged},
        {"empty value", QString(), QString(), damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        welmora::test::MemorySecretStore secrets;
        if (c.stored) {
            secrets.setValue(kKey, *c.stored);
        }
        secrets.failReadsWith(c.readError);
        DeviceKeyStore keys(secrets);
        for (int attempt = 0; attempt < 2; ++attempt) {  // nothing is kept: each call tries again
            try {
                await(keys.sign("m"));
                // Not fatal, so the second attempt and the remaining rows still run.
                ADD_FAILURE() << "signed";
            } catch (const SigningKeyException& e) {
                EXPECT_TRUE(e.message().startsWith(c.expectedMessageStart))
                    << e.message().toStdString();
                // The error text must not reveal the stored seed. Empty values are left out
                // because every string contains the empty string.
                if (c.stored && !c.stored->isEmpty()) {
                    EXPECT_FALSE(e.message().contains(*c.stored));
                }
            }
        }
        // Compares optionals, so for the row without an entry this also proves that none was
        // created.
        EXPECT_EQ(secrets.value(kKey), c.stored);
        EXPECT_EQ(secrets.writeCount(), 0);
        EXPECT_EQ(secrets.readCount(), 2);
    }
}

TEST(DeviceKeyStore, FailedWriteOfANewSeedFailsAndIsTriedAgain)
{
    welmora::test::MemorySecretStore secrets;
    secrets.failWritesWith(QStringLiteral("Odmowa dostępu"));
    DeviceKeyStore keys(secrets);
    try {
        await(keys.publicKeyBase64());
        FAIL() << "expected an error";
    } catch (const SigningKeyException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nie udało się zapisać klucza podpisu w bezpiecznym "
                                              "magazynie: Odmowa dostępu"));
    }
    // A seed that could not be stored must not be used either, or the key would be lost with the
    // object.
    EXPECT_FALSE(secrets.value(kKey));
    secrets.failWritesWith(QString());
    const QString publicKey = await(keys.publicKeyBase64());
    ASSERT_TRUE(secrets.value(kKey));
    // A new key store gives the same key, so the seed that was stored is the one in use. The
    // temporary lives until the end of the full expression and so outlasts the awaited task.
    EXPECT_EQ(await(DeviceKeyStore(secrets).publicKeyBase64()), publicKey);
}

TEST(DeviceKeyStore, OverlappingFirstCallsMakeOneSeed)
{
    welmora::test::MemorySecretStore secrets;
    DeviceKeyStore keys(secrets);
    DeviceKeyStore other(secrets);
    // All six calls are started before any is awaited. With separate reads, both key stores could
    // find the entry missing and each write its own seed.
    std::vector<QCoro::Task<QString>> calls;
    for (int i = 0; i < 3; ++i) {
        calls.push_back(keys.publicKeyBase64());
        calls.push_back(other.publicKeyBase64());
    }
    std::vector<QString> keysSeen;
    for (auto& call : calls) {
        keysSeen.push_back(await(std::move(call)));
    }
    for (const QString& key : keysSeen) {
        EXPECT_EQ(key, keysSeen.front());
    }
    EXPECT_EQ(secrets.readCount(), 1);
    EXPECT_EQ(secrets.writeCount(), 1);
}

TEST(DeviceKeyStore, OverlappingCallsShareOneFailure)
{
    welmora::test::MemorySecretStore secrets;
    secrets.failReadsWith(QStringLiteral("zablokowany"));
    DeviceKeyStore keys(secrets);
    // Both calls begin before the first await, so a single failed read has to reach both tasks.
    // Calls made one after the other read again each time, as the failure table above shows.
    auto a = keys.publicKeyBase64();
    auto b = keys.sign("m");
    EXPECT_THROW(await(std::move(a)), SigningKeyException);
    EXPECT_THROW(await(std::move(b)), SigningKeyException);
    EXPECT_EQ(secrets.readCount(), 1);
}
