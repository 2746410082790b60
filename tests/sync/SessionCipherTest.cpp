/*
 * Checks the cryptography and the pairing data of the sync protocol against published vectors and
 * fixed texts. A pairing token goes through HKDF to a session key, which seals each body into an
 * envelope of a 12-byte nonce, the ciphertext and a 16-byte tag, bound to associated data that
 * describes the request. The tests follow that path from the bare functions up to SessionCipher,
 * then turn to the token, the expiry and QR text of a pairing session, and the version check. Many
 * expected values are exact bytes or texts that both devices have to agree on, so a change that
 * breaks one also breaks talking to a device without that change.
 */
#include "support/Await.h"
#include "support/CipherRefusals.h"
#include "support/Printers.h"
#include "sync/core/SessionCipher.h"
#include "sync/core/SyncErrors.h"
#include "sync/core/SyncMessages.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace welmora::sync;
using welmora::store::DateTime;
using welmora::test::await;
using welmora::test::kNotAuthentic;
using welmora::test::kTooShort;

namespace {

// Gives the refusal's message, or "(opened)" when the envelope decrypts, so one comparison covers
// both outcomes and a wrongly accepted envelope shows up as a differing text. Exceptions of other
// types pass through and fail the test.
QString cryptoErrorOf(const SessionCipher& cipher, const QByteArray& envelope, const QByteArray& ad)
{
    try {
        cipher.decryptNow(envelope, ad);
    } catch (const SyncCryptoError& e) {
        return e.message();
    }
    return QStringLiteral("(opened)");
}

// RFC 5869, appendix A: test cases 1, 2 and 3.
TEST(Hkdf, MatchesTheRfcVectors)
{
    struct Case {
        const char* ikm;
        const char* salt;
        const char* info;
        // Counted in bytes, not hex digits. SHA-256 yields 32 bytes a round, so 42 needs two
        // rounds and 82 needs three, with the last one cut short.
        int length;
        const char* okm;
    };
    const Case cases[] = {
        {"0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "000102030405060708090a0b0c",
         "f0f1f2f3f4f5f6f7f8f9", 42,
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b"
         "2c2d2e2f303132333435363738393a3b3c3d3e3f404142434445464748494a4b4c4d4e4f",
         "606162636465666768696a6b6c6d6e6f707172737475767778797a7b7c7d7e7f808182838485868788898a8b"
         "8c8d8e8f909192939495969798999a9b9c9d9e9fa0a1a2a3a4a5a6a7a8a9aaabacadaeaf",
         "b0b1b2b3b4b5b6b7b8b9babbbcbdbebfc0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadb"
         "dcdddedfe0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
         82,
         "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65"
         "e"
         "590e09da3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
        {"0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "", "", 42,
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
    };
    for (const Case& c : cases) {
        const QByteArray okm = hkdfSha256(QByteArray::fromHex(c.ikm), QByteArray::fromHex(c.salt),
                                          QByteArray::fromHex(c.info), c.length);
        // toHex() writes lower-case digits, so the expected texts have to be in lower case too.
        EXPECT_EQ(okm.toHex(), QByteArray(c.okm)) << c.okm;
    }
}

// The published AES-256-GCM test cases 13 to 16 (McGrew and Viega's paper,
// also among NIST's validation vectors).
TEST(AesGcm, MatchesThePublishedVectors)
{
    struct Case {
        const char* key;
        const char* nonce;
        const char* plaintext;
        const char* aad;
        const char* ciphertext;
        const char* tag;
    };
    // Shared by the last two cases. The fourth drops the final 4 of the third's 64 plaintext
    // bytes, which leaves a partial last block, and adds 20 bytes of associated data; its
    // ciphertext is the same up to the cut, but the tag differs.
    const char* key = "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308";
    const char* nonce = "cafebabefacedbaddecaf888";
    const Case cases[] = {
        {"0000000000000000000000000000000000000000000000000000000000000000",
         "000000000000000000000000", "", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
        {"0000000000000000000000000000000000000000000000000000000000000000",
         "000000000000000000000000", "00000000000000000000000000000000", "",
         "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
        {key, nonce,
         "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e244"
         "9"
         "a6b525b16aedf5aa0de657ba637b391aafd255",
         "",
         "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b105"
         "6"
         "828838c5f61e6393ba7a0abcc9f662898015ad",
         "b094dac5d93471bdec1a502270e3cc6c"},
        {key, nonce,
         "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e244"
         "9"
         "a6b525b16aedf5aa0de657ba637b39",
         "feedfacedeadbeeffeedfacedeadbeefabaddad2",
         "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b105"
         "6"
         "828838c5f61e6393ba7a0abcc9f662",
         "76fc6ece0f4e1768cddf8853bb2d551b"},
    };
    for (const Case& c : cases) {
        const QByteArray k = QByteArray::fromHex(c.key);
        const QByteArray n = QByteArray::fromHex(c.nonce);
        const QByteArray p = QByteArray::fromHex(c.plaintext);
        const QByteArray a = QByteArray::fromHex(c.aad);
        const QByteArray envelope = gcmSeal(k, n, p, a);
        // Fixes the order inside the envelope: nonce, ciphertext, tag. For the last case that is
        // 12 + 60 + 16 = 88 bytes. The associated data isn't part of it, so the receiver has to
        // rebuild it on its own.
        EXPECT_EQ(envelope.toHex(), QByteArray(c.nonce) + c.ciphertext + c.tag) << c.tag;
        EXPECT_EQ(gcmOpen(k, envelope, a), p) << c.tag;
    }
}

TEST(SessionCipher, BothEndsDeriveTheSameKeyFromTheTokenAlone)
{
    const QString token = generatePairingToken();
    // One end derives through the awaited call and the other through the direct one, so the test
    // also holds the two to the same key.
    const SessionCipher desktop = await(SessionCipher::derive(token));
    const SessionCipher phone = SessionCipher::deriveNow(token);
    const QByteArray ad = buildAssociatedData(3, QStringLiteral("phone"), QStringLiteral("c2s"),
                                              QStringLiteral("POST"), QStringLiteral("/sync/plan"));
    const QByteArray envelope = phone.encryptNow("zażółć", ad);
    // The text has 6 letters but 10 bytes in UTF-8, so the envelope has 38: the 28 extra are the
    // nonce and the tag.
    EXPECT_EQ(envelope.size(), QByteArray("zażółć").size() + 28);
    EXPECT_EQ(desktop.decryptNow(envelope, ad), QByteArray("zażółć"));
    // The key is the HKDF of the token's bytes with the two fixed labels.
    const QByteArray key =
        hkdfSha256(token.toUtf8(), "wlm-sync-v1-salt-2026", "wlm-sync-v1-session-key", 32);
    // Opens the envelope without SessionCipher, which pins how the key is made. The input is the
    // token's characters as UTF-8, not the bytes that base64url decoding would give.
    EXPECT_EQ(gcmOpen(key, envelope, ad), QByteArray("zażółć"));
    // Salt and info both feed the key, so a changed label on one end would make it refuse the
    // other's envelopes. The lengths catch a lost or added character.
    EXPECT_EQ(QByteArray(kHkdfSalt).size(), 21);
    EXPECT_EQ(QByteArray(kHkdfInfo).size(), 23);
}

// Token, text and associated data are equal, so the nonce is what makes the envelopes differ. GCM
// loses both its secrecy and its protection against forgery when a nonce repeats under one key.
TEST(SessionCipher, EveryMessageHasItsOwnNonce)
{
    const SessionCipher cipher = SessionCipher::deriveNow(generatePairingToken());
    const QByteArray a = cipher.encryptNow("same", "ad");
    const QByteArray b = cipher.encryptNow("same", "ad");
    EXPECT_NE(a.left(12), b.left(12));
    EXPECT_NE(a, b);
}

TEST(SessionCipher, EnvelopeLengthLimits)
{
    const SessionCipher cipher = SessionCipher::deriveNow(generatePairingToken());
    const QByteArray empty = cipher.encryptNow({}, "ad");
    // An empty body still costs 12 + 16 bytes, which makes 28 the shortest envelope that can open.
    // One byte less is refused for its length, with a message other than the one for a failed tag.
    ASSERT_EQ(empty.size(), 28);
    EXPECT_EQ(cipher.decryptNow(empty, "ad"), QByteArray());
    EXPECT_EQ(cryptoErrorOf(cipher, empty.left(27), "ad"), kTooShort);
    EXPECT_EQ(cryptoErrorOf(cipher, QByteArray(), "ad"), kTooShort);
}

TEST(SessionCipher, AnyChangedByteOrOtherKeyFailsVerification)
{
    const SessionCipher cipher = SessionCipher::deriveNow(generatePairingToken());
    const QByteArray ad = "GET|/sync/item/x|d|s2c|1|";
    const QByteArray envelope = cipher.encryptNow("payload of a photo", ad);
    // The body has 18 bytes, so the loop passes through the nonce (0 to 11), the ciphertext (12 to
    // 29) and the tag (30 to 45). One flipped bit in any of them has to give the same refusal.
    for (qsizetype i = 0; i < envelope.size(); ++i) {
        QByteArray changed = envelope;
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        EXPECT_EQ(cryptoErrorOf(cipher, changed, ad), kNotAuthentic) << "byte " << i;
    }
    const SessionCipher other = SessionCipher::deriveNow(generatePairingToken());
    EXPECT_EQ(cryptoErrorOf(other, envelope, ad), kNotAuthentic);
}

TEST(SessionCipher, AnyOtherAssociatedDataFailsVerification)
{
    const SessionCipher cipher = SessionCipher::deriveNow(generatePairingToken());
    const QString device = QStringLiteral("phone-1");
    const QByteArray ad =
        buildAssociatedData(7, device, QStringLiteral("c2s"), QStringLiteral("PUT"),
                            QStringLiteral("/sync/item/a"), QStringLiteral("META"));
    const QByteArray envelope = cipher.encryptNow("body", ad);
    // Each entry differs from `ad` in one field: counter, device, direction, method, path, a
    // shortened last field and a missing one. A field left out of the associated data would let
    // its entry open.
    const QByteArray others[] = {
        buildAssociatedData(8, device, "c2s", "PUT", "/sync/item/a", "META"),
        buildAssociatedData(7, "phone-2", "c2s", "PUT", "/sync/item/a", "META"),
        buildAssociatedData(7, device, "s2c", "PUT", "/sync/item/a", "META"),
        buildAssociatedData(7, device, "c2s", "GET", "/sync/item/a", "META"),
        buildAssociatedData(7, device, "c2s", "PUT", "/sync/item/b", "META"),
        buildAssociatedData(7, device, "c2s", "PUT", "/sync/item/a", "MET"),
        buildAssociatedData(7, device, "c2s", "PUT", "/sync/item/a"),
    };
    for (const QByteArray& other : others) {
        EXPECT_EQ(cryptoErrorOf(cipher, envelope, other), kNotAuthentic) << other.constData();
    }
    // The right data still opens the envelope, so the refusals came from the changed fields and
    // not from a damaged envelope or a cipher upset by the earlier failures.
    EXPECT_EQ(cipher.decryptNow(envelope, ad), QByteArray("body"));
}

TEST(SessionCipher, LargeBodiesAreSealedOnAWorkerAndOpenTheSame)
{
    const SessionCipher cipher = SessionCipher::deriveNow(generatePairingToken());
    QByteArray big(3 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); ++i) {
        // 31 is odd, so the bytes run through all 256 values before they repeat, and pieces put
        // together in the wrong order are likely to show.
        big[i] = static_cast<char>(i * 31);
    }
    const QByteArray envelope = await(cipher.encrypt(big, "ad"));
    EXPECT_EQ(await(cipher.decrypt(envelope, "ad")), big);
    QByteArray changed = envelope;
    // Behind the 12-byte nonce this is byte 999,988 of the ciphertext, far from both ends.
    changed[1'000'000] = static_cast<char>(changed[1'000'000] ^ 0x80);
    // cryptoErrorOf() uses decryptNow(), so the awaited path needs its own try block. It also
    // shows that the exception reaches the caller through the task.
    try {
        await(cipher.decrypt(changed, "ad"));
        ADD_FAILURE() << "a changed envelope opened";
    } catch (const SyncCryptoError& e) {
        EXPECT_EQ(e.message(), kNotAuthentic);
    }
}

TEST(AssociatedData, IsTheSixFieldsJoinedByBars)
{
    // The arguments come as counter, device, direction, method, path, but the text begins with the
    // method and the path. The bar after the counter stays when the last field is left out.
    EXPECT_EQ(buildAssociatedData(7, "abc", "c2s", "POST", "/sync/plan"),
              QByteArray("POST|/sync/plan|abc|c2s|7|"));
    // A counter that arrived as "007" is the number 7.
    EXPECT_EQ(
        buildAssociatedData(QStringLiteral("007").toLongLong(), "abc", "c2s", "POST", "/sync/plan"),
        QByteArray("POST|/sync/plan|abc|c2s|7|"));
    // The path goes in as it was sent, with "%23" not decoded, and the device's name goes in as
    // UTF-8. Decoding on one end alone would give other bytes and a failed tag.
    EXPECT_EQ(buildAssociatedData(12, "telefon ż", "s2c", "GET", "/sync/item/p1%23podpis", "eyJ9"),
              QString("GET|/sync/item/p1%23podpis|telefon ż|s2c|12|eyJ9").toUtf8());
}

TEST(ConstantTimeEquals, ComparesWholeTexts)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // The pairs cover a prefix on either side, an empty text, and a difference in the first and in
    // the last character. "zażółć" and "zazolc" have six characters each, so their length can't
    // tell them apart.
    const Case cases[] = {
        {"abc", "abc", true},  {"abc", "abcd", false},     {"abcd", "abc", false},
        {"", "", true},        {"", "a", false},           {"abc", "abd", false},
        {"xbc", "abc", false}, {"zażółć", "zażółć", true}, {"zażółć", "zazolc", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(constantTimeEquals(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.equal)
            << c.a << " / " << c.b;
    }
}

TEST(PairingToken, Is32Base64UrlCharactersWithoutPadding)
{
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString token = generatePairingToken();
        // Each character carries 6 bits, so 32 of them stand for 24 bytes. That is a multiple of
        // three, which is why base64 needs no "=" here.
        ASSERT_EQ(token.size(), 32);
        for (const QChar c : token) {
            const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                            c == QLatin1Char('-') || c == QLatin1Char('_');
            // The two signs allowed besides letters and digits are "-" and "_", which a URL can
            // hold without escaping, unlike the "+" and "/" of plain base64.
            ASSERT_TRUE(ok) << token.toStdString();
        }
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 200);
}

TEST(PairingSession, IsValidForExactlyFiveMinutes)
{
    const DateTime start = DateTime::utcTime(2026, 5, 4, 10, 0, 0, 0);
    const PairingSession session = PairingSession::create(
        QStringLiteral("WARSZTAT"), QStringLiteral("192.168.1.20"), start, 50123);
    // The end is exclusive: a session begun at 10:00:00.000 still holds at 10:04:59.999 and is
    // over at exactly 10:05:00.000.
    EXPECT_FALSE(session.isExpired(DateTime::utcTime(2026, 5, 4, 10, 4, 59, 999)));
    EXPECT_TRUE(session.isExpired(DateTime::utcTime(2026, 5, 4, 10, 5, 0, 0)));
    EXPECT_TRUE(session.isExpired(DateTime::utcTime(2026, 5, 4, 11, 0, 0, 0)));
    // A local start time names the same instant.
    const PairingSession local =
        PairingSession::create(QStringLiteral("W"), QStringLiteral("10.0.0.2"), start.toLocal(), 1);
    EXPECT_TRUE(local.expiresAt.isAtSameMomentAs(session.expiresAt));
    // The time has to be kept in UTC whatever zone the start had, as the QR text writes it with a
    // "Z" at the end.
    EXPECT_TRUE(local.expiresAt.isUtc());
}

TEST(PairingSession, QrTextHasTheSixKeysInOrder)
{
    PairingSession session =
        PairingSession::create(QStringLiteral("Biuro \"A\""), QStringLiteral("192.168.1.20"),
                               DateTime::utcTime(2026, 5, 4, 10, 0, 0, 0), 50123);
    // A fixed token in place of the session's own makes the whole text predictable.
    session.token = QStringLiteral("abcdefghijklmnopqrstuvwxyz012345");
    // The comparison is exact, so the order of the keys and the absence of spaces count too.
    // Quotes in the name come out escaped, and "e" is the start plus five minutes, with
    // milliseconds.
    EXPECT_EQ(session.qrText(),
              QStringLiteral("{\"v\":1,\"h\":\"192.168.1.20\",\"p\":50123,"
                             "\"t\":\"abcdefghijklmnopqrstuvwxyz012345\",\"n\":\"Biuro \\\"A\\\"\","
                             "\"e\":\"2026-05-04T10:05:00.000Z\"}"));
}

TEST(ProtocolVersion, OnlyVersionOneIsCompatible)
{
    EXPECT_TRUE(checkProtocolVersion(1).compatible);
    // A lower number means that the other device is behind, and the reason asks to update the app
    // there. A higher one asks to update this device, so swapping the two would send the user to
    // the wrong one.
    const ProtocolVersionCheck older = checkProtocolVersion(0);
    EXPECT_FALSE(older.compatible);
    EXPECT_EQ(older.reason, QStringLiteral("Aplikacja na drugim urządzeniu jest za stara. "
                                           "Zaktualizuj ją i spróbuj ponownie."));
    const ProtocolVersionCheck newer = checkProtocolVersion(2);
    EXPECT_FALSE(newer.compatible);
    EXPECT_EQ(newer.reason,
              QStringLiteral("Aplikacja na drugim urządzeniu jest nowsza. Zaktualizuj aplikację "
                             "na tym urządzeniu i spróbuj ponownie."));
    // A negative number, which no real version has, is refused as well.
    EXPECT_FALSE(checkProtocolVersion(-5).compatible);
}

}  // namespace
