#pragma once

#include "sync/core/SessionCipher.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

namespace welmora::sync {

// The opened payload of an envelope with its SHA-256 (none when empty) and,
// when a staging file was asked for and could be written, the path of that
// file: the whole payload, being made durable on the disk while the caller
// goes on; `stagedDurable` completes with true once it is (false: it could
// not be, and the file is gone). The caller owns the file from then on (it
// moves it into place or removes it).
struct OpenedPayload {
    QByteArray plaintext;
    std::optional<QString> sha256;
    std::optional<QString> stagedFile;
    std::optional<QFuture<bool>> stagedDurable;
};

// Opens and hashes one envelope off the calling thread while its pieces
// arrive, in the order they are pushed, so that little is left to do when
// the last piece is in: one worker decrypts (and writes the staging file),
// another hashes what the first one opened. Pieces are pushed from one
// thread. Dropping the stream (or cancel()) abandons the work; a piece still
// being worked on finishes on its worker and is thrown away, and a staging
// file that was not handed out is removed.
class EnvelopeStream {
public:
    // `expectedSize` (the announced body length, when known and within the
    // limit) makes room for the plaintext at once. `stagingPath`: a file to
    // create (it must not exist) and fill with the plaintext as it is opened;
    // when that fails the payload is only kept in memory.
    EnvelopeStream(std::unique_ptr<EnvelopeOpener> opener, std::optional<qint64> expectedSize,
                   std::optional<QString> stagingPath = std::nullopt);
    ~EnvelopeStream();
    EnvelopeStream(const EnvelopeStream&) = delete;
    EnvelopeStream& operator=(const EnvelopeStream&) = delete;

    void push(QByteArray piece);
    // After the last piece: waits for the pieces still being worked on and
    // checks the tag. SyncCryptoError as gcmOpen; nothing is left on the
    // disk then. Called once.
    QCoro::Task<OpenedPayload> finish();
    void cancel();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace welmora::sync
