#pragma once

#include "store/records/Enums.h"
#include "store/records/Records.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace welmora::protocols {

// The texts of the party pickers: what an item shows and what a search finds.

// The label every screen gives a fleet status ("Dostępny", "U klienta", ...).
QString fleetStatusLabel(store::VehicleFleetStatus status);

// "VIN ..." followed by the last six characters of the VIN (the whole VIN
// when it has at most six); empty without a VIN.
QString vinTail(const std::optional<QString>& vin);

// What a vehicle shows under its number, in order, each dropped when empty:
// make and model, the production year, the VIN's tail, and the status of
// today when it is other than available.
QStringList vehicleParts(const store::Vehicle& vehicle,
                         std::optional<store::VehicleFleetStatus> statusToday);
// Phone and e-mail, each when not empty.
QStringList clientParts(const store::Client& client);

// Joins parts with "  ·  ".
QString joinParts(const QStringList& parts);

// The options for a search text among items of these labels and subtitles:
// the first six items for an empty (or blank) text, otherwise every item whose
// label or subtitle contains the trimmed text, ignoring case; in list order.
std::vector<size_t> pickerOptions(const std::vector<std::pair<QString, QString>>& items,
                                  const QString& searchText);

}  // namespace welmora::protocols
