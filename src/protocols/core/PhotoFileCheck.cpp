#include "protocols/core/PhotoFileCheck.h"

#include "store/records/PolishPlural.h"

#include <QBuffer>
#include <QImageReader>

namespace welmora::protocols {

PhotoFileKind photoFileKind(const QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        return PhotoFileKind::empty;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The readers look at the content's signature, not at a name.
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return reader.canRead() ? PhotoFileKind::photo : PhotoFileKind::notImage;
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
    if (!refusals.isEmpty()) {
        const auto refused = static_cast<qint64>(refusals.size());
        lines.append(
            QStringLiteral("Odrzucono ") + QString::number(refused) + QLatin1Char(' ') +
            store::polishPlural(refused, QStringLiteral("plik"), QStringLiteral("pliki"),
                                QStringLiteral("plików")) +
            QStringLiteral(" z ") + QString::number(chosenCount) +
            (chosenCount == 1 ? QStringLiteral(" wybranego.") : QStringLiteral(" wybranych.")));
    }
    if (lastFailure) {
        lines.append(*lastFailure);
    }
    if (lines.isEmpty()) {
        return std::nullopt;
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace welmora::protocols
