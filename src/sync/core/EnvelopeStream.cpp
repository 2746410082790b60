#include "sync/core/EnvelopeStream.h"

#include "store/platform/FileSync.h"
#include "store/sql/Background.h"
#include "sync/core/SyncErrors.h"

#include <QFile>
#include <QThreadPool>

#include <openssl/crypto.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace welmora::sync {

namespace {

const QString kCannotOpen = QStringLiteral("Nie udało się odszyfrować wiadomości.");

// Pieces worked through in order on the global pool, by one thread at a
// time, without holding a thread while the queue is empty.
class Lane {
public:
    explicit Lane(std::function<void(const QByteArray&)> work) : work_(std::move(work)) {}

    // `owner` keeps the lane alive until the thread asked for has run.
    void push(QByteArray piece, const std::shared_ptr<void>& owner)
    {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) {
                return;
            }
            queue_.push_back(std::move(piece));
            if (active_ || scheduled_) {
                return;
            }
            scheduled_ = true;
        }
        QThreadPool::globalInstance()->start([this, owner] {
            std::unique_lock lock(mutex_);
            scheduled_ = false;
            if (!active_) {
                work(lock);
            }
        });
    }

    // Waits until every piece pushed so far is done. When no thread works on
    // them yet, the caller does the work itself: waiting for a pool thread
    // from a pool thread could wait for ever once every thread waits so.
    // False when the lane stopped (cancelled, or its work failed).
    bool waitIdle()
    {
        std::unique_lock lock(mutex_);
        while (active_ || (!queue_.empty() && !stopped_)) {
            if (active_) {
                idle_.wait(lock);
            } else {
                work(lock);
            }
        }
        return !stopped_;
    }

    void stop()
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        queue_.clear();
    }

private:
    // Works through the queue; called and returns with `lock` held.
    void work(std::unique_lock<std::mutex>& lock)
    {
        active_ = true;
        while (!queue_.empty() && !stopped_) {
            const QByteArray piece = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            bool failed = false;
            try {
                work_(piece);
            } catch (...) {
                failed = true;
            }
            lock.lock();
            if (failed) {
                stopped_ = true;
                queue_.clear();
            }
        }
        active_ = false;
        idle_.notify_all();
    }

    std::function<void(const QByteArray&)> work_;
    std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<QByteArray> queue_;
    bool scheduled_ = false;  // a pool thread was asked for and has not run yet
    bool active_ = false;     // a thread works through the queue
    bool stopped_ = false;
};

}  // namespace

struct EnvelopeStream::State : std::enable_shared_from_this<State> {
    // Each part is touched only by its lane's thread, and by finish() once
    // that lane is idle.
    std::unique_ptr<EnvelopeOpener> opener;
    QByteArray plaintext;
    qint64 opened = 0;
    std::unique_ptr<QFile> staging;
    bool stagingFailed = false;
    qint64 staged = 0;
    Sha256Stream hash;

    // Opening feeds the other two; hashing takes longest, so the staging
    // file is made durable while it still runs (and while the import starts).
    Lane hashing{[this](const QByteArray& piece) {
        hash.update(piece.constData(), piece.size());
    }};
    Lane writing{[this](const QByteArray& piece) {
        stage(piece);
    }};
    Lane opening{[this](const QByteArray& piece) {
        open(piece);
    }};

    ~State() { dropStaging(); }

    void open(const QByteArray& piece)
    {
        QByteArray out = opener->update(piece.constData(), piece.size());
        if (out.isEmpty()) {
            return;
        }
        plaintext.append(out);
        opened += out.size();
        const std::shared_ptr<State> self = shared_from_this();
        if (staging) {
            writing.push(out, self);
        }
        hashing.push(std::move(out), self);
    }

    void stage(const QByteArray& opened)
    {
        if (!staging || stagingFailed) {
            return;
        }
        if (!staging->isOpen() &&
            !staging->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            // Someone else's file, or none can be made: kept in memory only.
            stagingFailed = true;
            return;
        }
        if (staging->write(opened) != opened.size()) {
            stagingFailed = true;
            return;
        }
#ifdef Q_OS_LINUX
        // The system starts writing what is in while the rest arrives, so
        // that making the file durable at the end waits only for the tail.
        ::sync_file_range(staging->handle(), staged, opened.size(), SYNC_FILE_RANGE_WRITE);
#endif
        staged += opened.size();
    }

    void dropStaging()
    {
        if (staging) {
            const bool made = staging->isOpen();
            staging->close();
            if (made) {
                staging->remove();
            }
            staging.reset();
        }
    }

    // The staging file with the whole payload, or none when it could not
    // be written.
    std::unique_ptr<QFile> takeStaging()
    {
        if (!staging) {
            return nullptr;
        }
        if (stagingFailed || !staging->isOpen() || staged != opened) {
            dropStaging();
            return nullptr;
        }
        return std::move(staging);
    }
};

EnvelopeStream::EnvelopeStream(std::unique_ptr<EnvelopeOpener> opener,
                               std::optional<qint64> expectedSize,
                               std::optional<QString> stagingPath)
    : state_(std::make_shared<State>())
{
    state_->opener = std::move(opener);
    if (expectedSize && *expectedSize > kEnvelopeOverhead) {
        state_->plaintext.reserve(static_cast<qsizetype>(*expectedSize - kEnvelopeOverhead));
    }
    if (stagingPath) {
        state_->staging = std::make_unique<QFile>(*stagingPath);
    }
}

EnvelopeStream::~EnvelopeStream()
{
    cancel();
}

void EnvelopeStream::push(QByteArray piece)
{
    if (!piece.isEmpty()) {
        state_->opening.push(std::move(piece), state_);
    }
}

void EnvelopeStream::cancel()
{
    state_->opening.stop();
    state_->hashing.stop();
    state_->writing.stop();
}

QCoro::Task<OpenedPayload> EnvelopeStream::finish()
{
    std::shared_ptr<State> state = state_;
    auto rest = [state]() {
        // Nothing is pushed any more: once the opening lane is idle, it
        // has pushed its last piece to the hashing lane.
        if (!state->opening.waitIdle()) {
            throw SyncCryptoError(kCannotOpen);
        }
        const auto abandon = [&state] {
            state->hashing.stop();
            state->writing.stop();
            state->writing.waitIdle();
            state->dropStaging();
        };
        try {
            state->opener->finish();
        } catch (...) {
            OPENSSL_cleanse(state->plaintext.data(), static_cast<size_t>(state->plaintext.size()));
            abandon();
            throw;
        }
        OpenedPayload opened;
        // A failed write only loses the head start: the import writes the file.
        state->writing.waitIdle();
        if (std::unique_ptr<QFile> file = state->takeStaging()) {
            // Made durable beside the rest of the hashing and the import's
            // first steps; the import stores no row before it is.
            opened.stagedFile = file->fileName();
            std::shared_ptr<QFile> staged(std::move(file));
            opened.stagedDurable = QtConcurrent::run([staged] {
                const bool durable = store::syncToDisk(*staged);
                staged->close();
                if (!durable) {
                    staged->remove();
                }
                return durable;
            });
        }
        if (!state->hashing.waitIdle()) {
            abandon();
            if (opened.stagedFile) {
                QFile::remove(*opened.stagedFile);
            }
            throw SyncCryptoError(kCannotOpen);
        }
        opened.plaintext = std::move(state->plaintext);
        if (!opened.plaintext.isEmpty()) {
            opened.sha256 = state->hash.finishHex();
        }
        return opened;
    };
    OpenedPayload opened = co_await store::runInBackground(std::move(rest));
    co_return opened;
}

}  // namespace welmora::sync
