#pragma once

#include "store/records/Records.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What the signature step and the screen after closing say about a protocol.
namespace welmora::protocols {

// The summary's damage line: "Brak zaznaczonych", "1 zaznaczone", "3 zaznaczone".
QString damageCountText(int markers);

// A return compared with its handover, as the differences card shows it.
struct ReturnComparison {
    // Whether anything differs: a live marker on the return, fuel texts that
    // are not equal (none counts as empty), or a mileage that changed.
    bool differs = false;
    // "Nowe uszkodzenie: 1", "Nowe uszkodzenia: 3" or "Brak nowych uszkodzeń na schemacie."
    QString markersHeading;
    // "•  Lewa strona — Rysa (przy klamce)", one per marker in the given order.
    QStringList markerLines;
    // "Przebieg: 12500 km → 12740 km (+240 km)" when both are known and differ.
    std::optional<QString> mileageLine;
    // "Paliwo przy wydaniu: 3/4  →  przy zwrocie: 1/2" when both are given and differ.
    std::optional<QString> fuelLine;
};
ReturnComparison compareWithHandover(const store::Protocol& returnProtocol,
                                     const store::Protocol& issue,
                                     const std::vector<store::DamageMarker>& returnMarkers);

// The checklist's photo line: with the count once loaded ("… (3 zdjęcia)").
QString securedPhotoLine(std::optional<int> photoCount);

// The checklist's photo line and whether it is a success: only when there are
// photos and every file still matches its stored hash. Before loading
// (no count) it is neither.
struct SecuredPhotoCheck {
    QString text;
    std::optional<bool> success;
};
SecuredPhotoCheck securedPhotoCheck(std::optional<int> photoCount, int brokenCount);
// The checklist's map line: the count once loaded and above 0, otherwise
// "Mapa pojazdu bez nowych uszkodzeń".
QString securedMarkerLine(std::optional<int> markerCount);

// How many of the ten recommended angles the photos cover, each counted once.
int coveredRecommendedAngles(const std::vector<store::Photo>& photos);
// "Komplet wymaganych ujęć (10/10)." or "Brakuje 3 z 10 wymaganych ujęć — …".
QString shotCompletenessText(int covered);

}  // namespace welmora::protocols
