/*
 * Turns the records and counts of a protocol into the Polish texts shown at the signature step and
 * after closing. The functions keep no state and read no files; counts and the number of broken
 * photos come from the caller. An empty optional count means that nothing is loaded yet, which the
 * photo texts keep apart from a loaded zero. Words that follow a number get their form from
 * store::polishPlural.
 */
#include "protocols/core/ClosingTexts.h"

#include "protocols/core/DamageVocabulary.h"
#include "protocols/core/PhotoAngles.h"
#include "store/records/PolishPlural.h"

namespace welmora::protocols {

QString damageCountText(int markers)
{
    // Zero and negative counts share the fixed text, so the plural rule below gets positive
    // numbers.
    if (markers <= 0) {
        return QStringLiteral("Brak zaznaczonych");
    }
    return QString::number(markers) + QLatin1Char(' ') +
           store::polishPlural(markers, QStringLiteral("zaznaczone"), QStringLiteral("zaznaczone"),
                               QStringLiteral("zaznaczonych"));
}

// The caller chooses the markers: whatever is in returnMarkers counts as new damage and is not
// matched against the handover. The mileage and fuel lines stay unset unless both protocols give a
// value and the two differ.
ReturnComparison compareWithHandover(const store::Protocol& returnProtocol,
                                     const store::Protocol& issue,
                                     const std::vector<store::DamageMarker>& returnMarkers)
{
    ReturnComparison result;
    const int count = static_cast<int>(returnMarkers.size());
    if (count == 0) {
        result.markersHeading = QStringLiteral("Brak nowych uszkodzeń na schemacie.");
    } else if (count == 1) {
        result.markersHeading = QStringLiteral("Nowe uszkodzenie: 1");
    } else {
        result.markersHeading = QStringLiteral("Nowe uszkodzenia: ") + QString::number(count);
    }
    for (const store::DamageMarker& marker : returnMarkers) {
        QString line = QStringLiteral("•  ") + damageViewLabel(marker.view()) +
                       QStringLiteral(" — ") + damageKindLabel(marker.kind());
        // A missing note and an empty one are treated alike, so no empty brackets are added.
        const QString note = marker.note().value_or(QString());
        if (!note.isEmpty()) {
            line += QStringLiteral(" (") + note + QLatin1Char(')');
        }
        result.markerLines.append(line);
    }

    // Stays 0 when either reading is unknown, so an unknown mileage gives no line and does not
    // count as a difference. A non-zero value therefore proves that both optionals may be
    // dereferenced below.
    qint64 mileageChange = 0;
    const std::optional<qint64> before = issue.mileageKm();
    const std::optional<qint64> after = returnProtocol.mileageKm();
    if (before && after) {
        mileageChange = *after - *before;
    }
    if (mileageChange != 0) {
        // A fall brings its own minus sign, so just a rise needs the plus added: 12740 to 12500
        // ends in (-240 km).
        result.mileageLine = QStringLiteral("Przebieg: ") + QString::number(*before) +
                             QStringLiteral(" km → ") + QString::number(*after) +
                             QStringLiteral(" km (") +
                             (mileageChange > 0 ? QStringLiteral("+") : QString()) +
                             QString::number(mileageChange) + QStringLiteral(" km)");
    }

    const QString fuelBefore = issue.fuelLevel().value_or(QString());
    const QString fuelAfter = returnProtocol.fuelLevel().value_or(QString());
    if (!fuelBefore.isEmpty() && !fuelAfter.isEmpty() && fuelBefore != fuelAfter) {
        result.fuelLine = QStringLiteral("Paliwo przy wydaniu: ") + fuelBefore +
                          QStringLiteral("  →  przy zwrocie: ") + fuelAfter;
    }
    // Fuel is compared here without the emptiness tests above: no level at handover and 1/2 at
    // return set differs but leave fuelLine unset.
    result.differs = count > 0 || fuelBefore != fuelAfter || mileageChange != 0;
    return result;
}

QString securedPhotoLine(std::optional<int> photoCount)
{
    if (!photoCount) {
        return QStringLiteral("Dokumentacja fotograficzna dodana");
    }
    const QString noun = store::polishPlural(*photoCount, QStringLiteral("zdjęcie"),
                                             QStringLiteral("zdjęcia"), QStringLiteral("zdjęć"));
    return QStringLiteral("Dokumentacja fotograficzna dodana (") + QString::number(*photoCount) +
           QLatin1Char(' ') + noun + QLatin1Char(')');
}

// The order of the tests matters: not loaded, no photos, broken photos, success. With no photos
// the broken count is not looked at, so an empty set can't pass as a success.
SecuredPhotoCheck securedPhotoCheck(std::optional<int> photoCount, int brokenCount)
{
    if (!photoCount) {
        return {securedPhotoLine(std::nullopt), std::nullopt};
    }
    if (*photoCount == 0) {
        return {QStringLiteral("Brak dokumentacji fotograficznej — do protokołu nie dodano zdjęć"),
                false};
    }
    // The verb follows the number of broken photos and the noun the number of photos. For 3 photos
    // with 1 broken the text has "3 zdjęcia" and "1 z nich nie zgadza się".
    if (brokenCount > 0) {
        const QString noun =
            store::polishPlural(*photoCount, QStringLiteral("zdjęcie"), QStringLiteral("zdjęcia"),
                                QStringLiteral("zdjęć"));
        return {QStringLiteral("Dokumentacja fotograficzna (") + QString::number(*photoCount) +
                    QLatin1Char(' ') + noun + QStringLiteral(") — ") +
                    QString::number(brokenCount) + QStringLiteral(" z nich nie ") +
                    store::polishPlural(brokenCount, QStringLiteral("zgadza"),
                                        QStringLiteral("zgadzają"), QStringLiteral("zgadza")) +
                    QStringLiteral(" się z zapisanym plikiem"),
                false};
    }
    return {securedPhotoLine(photoCount), true};
}

QString securedMarkerLine(std::optional<int> markerCount)
{
    if (markerCount && *markerCount > 0) {
        return QStringLiteral("Uszkodzenia oznaczone na mapie (") + QString::number(*markerCount) +
               QLatin1Char(')');
    }
    return QStringLiteral("Mapa pojazdu bez nowych uszkodzeń");
}

int coveredRecommendedAngles(const std::vector<store::Photo>& photos)
{
    return shotProgress(photos).covered;
}

QString shotCompletenessText(int covered)
{
    // The total comes from the list of angles, so the text follows a change to that list. With ten
    // angles, 7 covered gives "Brakuje 3 z 10".
    const int total = static_cast<int>(kRecommendedAngles.size());
    if (covered >= total) {
        return QStringLiteral("Komplet wymaganych ujęć (") + QString::number(covered) +
               QLatin1Char('/') + QString::number(total) + QStringLiteral(").");
    }
    return QStringLiteral("Brakuje ") + QString::number(total - covered) + QStringLiteral(" z ") +
           QString::number(total) +
           QStringLiteral(
               " wymaganych ujęć — pojazd nadal udokumentowany dodatkowymi zdjęciami, "
               "jeśli je dodano.");
}

}  // namespace welmora::protocols
