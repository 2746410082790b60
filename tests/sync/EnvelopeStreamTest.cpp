#include "support/Await.h"
#include "support/CipherRefusals.h"
#include "support/Printers.h"
#include "sync/core/EnvelopeStream.h"
#include "sync/core/SessionCipher.h"
#include "sync/core/SyncErrors.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <functional>
#include <vector>

using namespace welmora::sync;
using welmora::test::await;
using welmora::test::kNotAuthentic;
using welmora::test::kTooShort;

namespace {

const QByteArray kKey =
    QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const QByteArray kAd = "PUT|/sync/item/f1|phone-1|c2s|7|bWV0YQ==";

QByteArray plaintextOf(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 7 + 3);
    }
    return bytes;
}

QByteArray sealed(const QByteArray& plaintext, const QByteArray& ad = kAd)
{
    return gcmSeal(kKey, QByteArray::fromHex("cafebabefacedbaddecaf888"), plaintext, ad);
}

// The envelope fed to an opener in the pieces that `cut` gives (the lengths
// of the pieces in order; the last one takes the rest): the plaintext, or
// the message of the refusal.
QString openInPieces(const QByteArray& envelope, const std::vector<qsizetype>& pieces,
                     QByteArray* plaintext, const QByteArray& ad = kAd)
{
    EnvelopeOpener opener(kKey, ad);
    qsizetype at = 0;
    for (qsizetype length : pieces) {
        length = std::min(length, envelope.size() - at);
        plaintext->append(opener.update(envelope.constData() + at, length));
        at += length;
    }
    plaintext->append(opener.update(envelope.constData() + at, envelope.size() - at));
    try {
        opener.finish();
    } catch (const SyncCryptoError& e) {
        return e.message();
    }
    return QStringLiteral("(opened)");
}

std::vector<qsizetype> evenPieces(qsizetype total, qsizetype piece)
{
    return std::vector<qsizetype>(static_cast<size_t>(total / piece + 1), piece);
}

// Every piece size, the awkward ones included (one byte, pieces shorter than
// the nonce or the tag, pieces that end inside them), gives what the one-shot
// opener gives, for empty, short and block-crossing plaintexts.
TEST(EnvelopeOpener, PiecesOfAnySizeOpenLikeTheWholeEnvelope)
{
    for (const qsizetype length : {0, 1, 15, 16, 17, 100, 70000}) {
        const QByteArray plain = plaintextOf(length);
        const QByteArray envelope = sealed(plain);
        ASSERT_EQ(gcmOpen(kKey, envelope, kAd), plain);
        for (const qsizetype piece : {1, 2, 5, 11, 12, 13, 15, 16, 17, 27, 28, 29, 4096, 65536}) {
            QByteArray opened;
            EXPECT_EQ(openInPieces(envelope, evenPieces(envelope.size(), piece), &opened),
                      "(opened)")
                << length << " in pieces of " << piece;
            EXPECT_EQ(opened, plain) << length << " in pieces of " << piece;
        }
    }
}

// Two pieces cut at every point: inside the nonce, right after it, inside
// the ciphertext and at each byte of the tag.
TEST(EnvelopeOpener, EveryCutIntoTwoOrThreePiecesOpens)
{
    const QByteArray plain = plaintextOf(45);
    const QByteArray envelope = sealed(plain);
    for (qsizetype cut = 0; cut <= envelope.size(); ++cut) {
        QByteArray opened;
        EXPECT_EQ(openInPieces(envelope, {cut}, &opened), "(opened)") << cut;
        EXPECT_EQ(opened, plain) << cut;
        // The tag's bytes arriving one by one after the rest.
        for (qsizetype tagPiece = 1; tagPiece <= kTagLength && cut + tagPiece <= envelope.size();
             tagPiece += 5) {
            QByteArray again;
            EXPECT_EQ(openInPieces(envelope, {cut, tagPiece, 1, 1}, &again), "(opened)")
                << cut << "+" << tagPiece;
            EXPECT_EQ(again, plain) << cut << "+" << tagPiece;
        }
    }
}

TEST(EnvelopeOpener, AnyFlippedBitOrOtherAssociatedDataIsRefused)
{
    const QByteArray envelope = sealed(plaintextOf(40));
    for (qsizetype i = 0; i < envelope.size() * 8; ++i) {
        QByteArray changed = envelope;
        changed[i / 8] = static_cast<char>(changed[i / 8] ^ (1 << (i % 8)));
        QByteArray ignored;
        EXPECT_EQ(openInPieces(changed, evenPieces(changed.size(), 7), &ignored), kNotAuthentic)
            << "bit " << i;
    }
    QByteArray ignored;
    EXPECT_EQ(openInPieces(envelope, {3}, &ignored, kAd + "x"), kNotAuthentic);
    EXPECT_EQ(openInPieces(envelope, {3}, &ignored, QByteArray()), kNotAuthentic);
}

TEST(EnvelopeOpener, EnvelopesShorterThanNonceAndTagAreTooShort)
{
    const QByteArray envelope = sealed({});
    ASSERT_EQ(envelope.size(), kEnvelopeOverhead);
    for (const qsizetype length : {0, 1, 12, 27}) {
        QByteArray ignored;
        EXPECT_EQ(openInPieces(envelope.left(length), evenPieces(length, 1), &ignored), kTooShort)
            << length;
    }
    QByteArray empty;
    EXPECT_EQ(openInPieces(envelope, evenPieces(envelope.size(), 1), &empty), "(opened)");
    EXPECT_TRUE(empty.isEmpty());
}

// The worker that opens and hashes an upload as it arrives.
TEST(EnvelopeStream, OpensAndHashesWhatIsPushedInOrder)
{
    struct Case {
        qsizetype length;
        qsizetype piece;
        bool flipTag;
    };
    const Case cases[] = {
        {0, 1, false},
        {1, 1, false},
        {5000, 1, false},
        {5000, 333, false},
        {3'000'000, 65536, false},
        {3'000'000, 65536, true},
        {5000, 333, true},
    };
    for (const Case& c : cases) {
        const QByteArray plain = plaintextOf(c.length);
        QByteArray envelope = sealed(plain);
        if (c.flipTag) {
            envelope[envelope.size() - 1] = static_cast<char>(envelope[envelope.size() - 1] ^ 0x80);
        }
        EnvelopeStream stream(std::make_unique<EnvelopeOpener>(kKey, kAd), envelope.size());
        for (qsizetype at = 0; at < envelope.size(); at += c.piece) {
            stream.push(envelope.mid(at, c.piece));
        }
        try {
            const OpenedPayload opened = await(stream.finish());
            EXPECT_FALSE(c.flipTag) << c.length;
            EXPECT_EQ(opened.plaintext, plain) << c.length;
            if (c.length == 0) {
                EXPECT_EQ(opened.sha256, std::nullopt);
            } else {
                EXPECT_EQ(opened.sha256, sha256Hex(plain)) << c.length;
            }
        } catch (const SyncCryptoError& e) {
            EXPECT_TRUE(c.flipTag) << c.length;
            EXPECT_EQ(e.message(), kNotAuthentic);
        }
    }
}

// Each upload's finish waits on a pool thread for its lanes; with every
// thread taken that way it must still end (it then does the work itself).
TEST(EnvelopeStream, FinishesWhenNoPoolThreadIsFree)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    const QByteArray plain = plaintextOf(200000);
    const QByteArray envelope = sealed(plain);
    std::vector<std::unique_ptr<EnvelopeStream>> streams;
    std::vector<QCoro::Task<OpenedPayload>> finishing;
    for (int i = 0; i < 4; ++i) {
        streams.push_back(std::make_unique<EnvelopeStream>(
            std::make_unique<EnvelopeOpener>(kKey, kAd), envelope.size()));
        for (qsizetype at = 0; at < envelope.size(); at += 4096) {
            streams.back()->push(envelope.mid(at, 4096));
        }
        finishing.push_back(streams.back()->finish());
    }
    for (auto& task : finishing) {
        EXPECT_EQ(await(std::move(task), 20000).plaintext, plain);
    }
    pool->setMaxThreadCount(threads);
}

}  // namespace
