/*
 * Keeps the photo rows of protocols: counts and lists them, adds a row for an imported file and
 * deletes a row. Adding asks twice whether the protocol still takes photos, once before the file
 * is hashed on a worker thread and once after, and only then inserts. Deleting reads the photo
 * first and its protocol second, because the protocol's status decides whether the row may go.
 * Refusals are exceptions raised before the write, so a refused call leaves the table as it was.
 */
#include "store/repositories/PhotoRepository.h"

#include "store/files/PathGuards.h"
#include "store/integrity/FileHasher.h"
#include "store/records/Companions.h"
#include "store/records/Domain.h"
#include "store/sql/Background.h"
#include "store/sql/RecordQueries.h"
#include "store/sql/RowWriter.h"

#include <QFileInfo>

namespace welmora::store {
namespace {

const QString kTable = QStringLiteral("photos");
const QString kCount = QStringLiteral("SELECT COUNT(id) AS n FROM photos");
// Photos with the same app_timestamp come in rowid order, so equal moments do not make the list
// change between reads.
const QString kSelectForProtocol = QStringLiteral(
    "SELECT * FROM photos WHERE protocol_id = ? AND is_deleted = 0 "
    "ORDER BY app_timestamp, rowid");
const QString kSelectById = QStringLiteral("SELECT * FROM photos WHERE id = ?");
const QString kSelectProtocol = QStringLiteral("SELECT * FROM protocols WHERE id = ?");
const QString kDelete = QStringLiteral("DELETE FROM photos WHERE id = ?");

qint64 countOf(const SqlRows& rows)
{
    if (rows.empty()) {
        return 0;
    }
    return rows.front().integer(u"n", 0);
}

[[noreturn]] void refuseMissingFile(const QString& path)
{
    throw DomainValidationException(QStringLiteral("Plik zdjęcia nie istnieje: ") + path);
}

QString addToFinalizedMessage()
{
    return QStringLiteral("Nie można dodać zdjęcia do zamkniętego protokołu.");
}

[[noreturn]] void refuseDeleteFromFinalized()
{
    throw DomainValidationException(
        QStringLiteral("Nie można usunąć zdjęcia z zamkniętego protokołu."));
}

[[noreturn]] void refuseMissingPhoto()
{
    throw DomainValidationException(QStringLiteral("Zdjęcie nie istnieje."));
}

// Runs on a worker thread. None when there is no file at the path.
std::optional<QString> hashPhotoFile(const DataDir& dataDir, const QString& path)
{
    // The existence test comes first, so a missing path is reported as missing even when it also
    // lies outside the data directory. A folder counts as missing too.
    if (!QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    // Stored paths are later opened and, with a deleted draft, removed: a row
    // must never name a file outside the program's own folders.
    ensureInsideDataDirectory(dataDir, path);
    return FileHasher::sha256OfFileNow(path);
}

}  // namespace

PhotoRepository::PhotoRepository(Database& db, const Clock& clock, DataDir dataDir)
    : db_(db), clock_(clock), dataDir_(std::move(dataDir))
{
}

Watch<qint64>* PhotoRepository::watchCount(QObject* owner)
{
    return new Watch<qint64>(db_, kCount, {}, {kTable}, &countOf, owner);
}

QCoro::Task<std::vector<Photo>> PhotoRepository::getForProtocol(QString protocolId)
{
    SqlArgs args{std::move(protocolId)};
    const SqlRows rows = co_await db_.select(kSelectForProtocol, args);
    co_return readRows<Photo>(rows);
}

QCoro::Task<void> PhotoRepository::ensureCanAddTo(QString protocolId)
{
    co_await requireDraftProtocol(db_, std::move(protocolId), addToFinalizedMessage());
}

QCoro::Task<Photo> PhotoRepository::addPhoto(PhotoAngle angle, QString filePath, QString protocolId)
{
    // Refuses a closed protocol before any time is spent on hashing.
    co_await ensureCanAddTo(protocolId);

    // The work owns copies of the directory and the path, because it runs on another thread.
    auto work = [dataDir = dataDir_, path = filePath] {
        return hashPhotoFile(dataDir, path);
    };
    const std::optional<QString> hash = co_await runInBackground(std::move(work));
    if (!hash) {
        refuseMissingFile(filePath);
    }
    // Hashing a large file takes a while; the protocol may have been closed
    // meanwhile, and a photo added after closing would break its seal.
    co_await ensureCanAddTo(protocolId);

    // One clock reading fills the row's moments, so they agree exactly.
    const DateTime now = clock_.now();
    const QString id = newId();
    auto row = PhotosCompanion::insert(id, now, now, protocolId, filePath, *hash, now);
    row.setAngle(angle).setSource(PhotoSource::imported).setOriginalExifTimestamp(std::nullopt);
    co_await insertRow(db_, row);

    SqlArgs args{id};
    const SqlRows rows = co_await db_.select(kSelectById, args);
    co_return readRow<Photo>(rows.at(0));
}

QCoro::Task<void> PhotoRepository::deletePhoto(QString photoId)
{
    SqlArgs args{std::move(photoId)};
    const SqlRows photoRows = co_await db_.select(kSelectById, args);
    const std::optional<Photo> photo = firstRecord<Photo>(photoRows);
    if (!photo) {
        refuseMissingPhoto();
    }
    SqlArgs protocolArgs{photo->protocolId()};
    const SqlRows protocolRows = co_await db_.select(kSelectProtocol, protocolArgs);
    // Only a finalized status blocks the deletion; a photo whose protocol row is not found can
    // still be removed.
    const std::optional<Protocol> protocol = firstRecord<Protocol>(protocolRows);
    if (protocol && protocol->status() == ProtocolStatus::finalized) {
        refuseDeleteFromFinalized();
    }
    QStringList tables{kTable};
    // The id was moved from photoId into args above, so args serves both the lookup and this
    // deletion.
    co_await db_.execute(kDelete, args, tables);
}

}  // namespace welmora::store
