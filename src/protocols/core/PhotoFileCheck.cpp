/*
 * Decides from content whether a file is a picture, measures the sharpness of those that are, and
 * words the messages for those refused. photoFileKind works on bytes already in memory, while
 * photoFileKindOfFile lets the image reader work on the open file. judgePhotoFile reads the whole
 * file once and uses the same bytes for both the kind and the sharpness.
 */
#include "protocols/core/PhotoFileCheck.h"

#include "protocols/core/PictureDecoding.h"
#include "store/records/PolishPlural.h"
#include "store/records/StoreErrors.h"

#include <QFile>
#include <QImageReader>

namespace welmora::protocols {

PhotoFileKind photoFileKind(const QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        return PhotoFileKind::empty;
    }
    // The readers look at the content's signature, not at a name, and a
    // picture whose size they cannot tell is never decoded.
    return measurePicture(bytes) ? PhotoFileKind::photo : PhotoFileKind::notImage;
}

PhotoFileKind photoFileKindOfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return PhotoFileKind::notImage;
    }
    // Tested before the reader is asked, because an empty file would otherwise come out as
    // notImage and get the wrong message.
    if (file.size() == 0) {
        return PhotoFileKind::empty;
    }
    QImageReader reader(&file);
    // Without this the reader may let the file's suffix choose the format.
    reader.setDecideFormatFromContent(true);
    // Asks for the size without decoding the pixels; it is invalid when the format is unknown or
    // does not tell its size.
    const QSize size = reader.size();
    return size.isValid() && !size.isEmpty() ? PhotoFileKind::photo : PhotoFileKind::notImage;
}

PhotoVerdict judgePhotoFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // An unreadable file is an error here, while photoFileKindOfFile reports it as notImage.
        throw store::FileSystemException(QStringLiteral("Nie udało się odczytać pliku"), path,
                                         file.errorString());
    }
    const QByteArray bytes = file.readAll();
    PhotoVerdict verdict{photoFileKind(bytes), std::nullopt};
    // For the other kinds sharpness stays empty, as there is no picture to measure.
    if (verdict.kind == PhotoFileKind::photo) {
        verdict.sharpness = analyzeSharpness(SharpnessParams{}, bytes);
    }
    return verdict;
}

QString notAPhotoMessage(const QString& fileName, PhotoFileKind kind)
{
    const QString reason = kind == PhotoFileKind::empty
                               ? QStringLiteral("jest pusty (0 bajtów)")
                               : QStringLiteral("nie zawiera obrazu w żadnym znanym formacie");
    return QStringLiteral("Plik \"") + fileName + QStringLiteral("\" nie jest zdjęciem: ") +
           reason + QStringLiteral(", więc nie został dodany.");
}

std::optional<QString> importErrorText(const QStringList& refusals, int chosenCount,
                                       const std::optional<QString>& lastFailure)
{
    QStringList lines = refusals;
    // The count line appears only after refusals: two refused of five chosen give two sentences,
    // then "Odrzucono 2 pliki z 5 wybranych."
    if (!refusals.isEmpty()) {
        const auto refused = static_cast<qint64>(refusals.size());
        lines.append(
            QStringLiteral("Odrzucono ") + QString::number(refused) + QLatin1Char(' ') +
            store::polishPlural(refused, QStringLiteral("plik"), QStringLiteral("pliki"),
                                QStringLiteral("plików")) +
            QStringLiteral(" z ") + QString::number(chosenCount) +
            (chosenCount == 1 ? QStringLiteral(" wybranego.") : QStringLiteral(" wybranych.")));
    }
    // Added even without refusals, so a failure alone still produces a text.
    if (lastFailure) {
        lines.append(*lastFailure);
    }
    if (lines.isEmpty()) {
        return std::nullopt;
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace welmora::protocols
