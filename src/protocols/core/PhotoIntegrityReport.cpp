/*
 * Turns per-photo integrity results into counts, a one-line summary and the names of the photos
 * that failed. The report is looked up by photo id, while the names come from the photo list,
 * whose order supplies the numbers. brokenPhotoEvidenceText takes such names and builds the
 * message that explains why the protocol cannot be closed.
 */
#include "protocols/core/PhotoIntegrityReport.h"

#include "protocols/core/PhotoAngles.h"
#include "store/records/PolishPlural.h"

#include <QStringList>

#include <algorithm>

namespace welmora::protocols {

using store::PhotoIntegrity;

namespace {

int countOf(const std::map<QString, PhotoIntegrity>& entries, PhotoIntegrity wanted)
{
    return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                          [wanted](const auto& e) { return e.second == wanted; }));
}

// The changed files as the subject of the summary, in the form of their count.
QString changedPhrase(int n)
{
    return store::polishPlural(n, QStringLiteral("plik został zmieniony"),
                               QStringLiteral("pliki zostały zmienione"),
                               QStringLiteral("plików zostało zmienionych"));
}

}  // namespace

PhotoIntegrity PhotoIntegrityReport::of(const QString& photoId) const
{
    const auto it = entries_.find(photoId);
    // A photo without an entry counts as ok, so failedPhotoNames leaves out photos that were not
    // checked.
    return it == entries_.end() ? PhotoIntegrity::ok : it->second;
}

int PhotoIntegrityReport::missingCount() const
{
    return countOf(entries_, PhotoIntegrity::missing);
}

int PhotoIntegrityReport::changedCount() const
{
    return countOf(entries_, PhotoIntegrity::changed);
}

// Two changed files and one missing give "2 pliki zostały zmienione od importu, 1 pliku nie ma na
// dysku". Photos that are ok are not mentioned, and with nothing else there is no text at all.
std::optional<QString> PhotoIntegrityReport::summary() const
{
    const int changed = changedCount();
    const int missing = missingCount();
    if (changed == 0 && missing == 0) {
        return std::nullopt;
    }
    QStringList parts;
    if (changed > 0) {
        parts.append(QString::number(changed) + QLatin1Char(' ') + changedPhrase(changed) +
                     QStringLiteral(" od importu"));
    }
    if (missing > 0) {
        parts.append(
            QString::number(missing) + QLatin1Char(' ') +
            (missing == 1 ? QStringLiteral("pliku nie ma") : QStringLiteral("plików nie ma")) +
            QStringLiteral(" na dysku"));
    }
    return parts.join(QStringLiteral(", "));
}

// `number` is shown as given, so the caller passes a position counted from 1.
QString photoEvidenceName(int number, store::PhotoAngle angle)
{
    return QStringLiteral("zdjęcie %1 (%2)").arg(number).arg(photoAngleLabel(angle));
}

QStringList failedPhotoNames(const std::vector<store::Photo>& photos,
                             const PhotoIntegrityReport& report)
{
    QStringList names;
    for (size_t i = 0; i < photos.size(); ++i) {
        const store::PhotoIntegrity integrity = report.of(photos[i].id());
        if (integrity == store::PhotoIntegrity::ok) {
            continue;
        }
        // Only missing and changed get this far, since ok was skipped above.
        const QString what = integrity == store::PhotoIntegrity::missing
                                 ? QStringLiteral(" — brak pliku")
                                 : QStringLiteral(" — plik zmieniony");
        // Numbers follow the whole list, with ok photos counted too: if only the second of three
        // is missing, it is still "zdjęcie 2".
        names.append(photoEvidenceName(static_cast<int>(i) + 1, photos[i].angle()) + what);
    }
    return names;
}

QString brokenPhotoEvidenceText(const QStringList& photoNames)
{
    return QStringLiteral(
               "Nie można zamknąć protokołu: pliki zdjęć różnią się od dodanych do protokołu (") +
           photoNames.join(QStringLiteral("; ")) +
           QStringLiteral(
               "). Wróć do kroku „Zdjęcia”, usuń te zdjęcia i dodaj je ponownie, a potem zamknij "
               "protokół.");
}

}  // namespace welmora::protocols
