/*
 * Builds the short texts that describe vehicles and clients, and picks which list items a search
 * offers. The part builders leave out empty values, so joinParts can put its separator between
 * parts without checking for gaps. pickerOptions works on label and subtitle pairs and knows
 * nothing of the records behind them.
 */
#include "protocols/core/PartyRules.h"

#include "store/records/Domain.h"

namespace welmora::protocols {

namespace {

constexpr size_t kFirstOptions = 6;
constexpr int kVinTail = 6;

}  // namespace

QString fleetStatusLabel(store::VehicleFleetStatus status)
{
    switch (status) {
    case store::VehicleFleetStatus::available:
        return QStringLiteral("Dostępny");
    case store::VehicleFleetStatus::issued:
        return QStringLiteral("U klienta");
    case store::VehicleFleetStatus::reserved:
        return QStringLiteral("Zarezerwowany");
    case store::VehicleFleetStatus::service:
        return QStringLiteral("Serwis");
    // Leaves the switch for the shared return below, which also answers for a value outside the
    // enumerators.
    case store::VehicleFleetStatus::unavailable:
        break;
    }
    return QStringLiteral("Niedostępny");
}

QString vinTail(const std::optional<QString>& vin)
{
    if (!vin || vin->isEmpty()) {
        return {};
    }
    return QStringLiteral("VIN ...") + (vin->size() > kVinTail ? vin->right(kVinTail) : *vin);
}

QStringList vehicleParts(const store::Vehicle& vehicle,
                         std::optional<store::VehicleFleetStatus> statusToday)
{
    QStringList parts;
    // Trimming drops the joining space when the make or the model is absent, and leaves an empty
    // text when both are.
    const QString makeModel =
        (vehicle.make().value_or(QString()) + u' ' + vehicle.model().value_or(QString())).trimmed();
    if (!makeModel.isEmpty()) {
        parts << makeModel;
    }
    if (vehicle.productionYear()) {
        parts << QString::number(*vehicle.productionYear());
    }
    if (const QString tail = vinTail(vehicle.vin()); !tail.isEmpty()) {
        parts << tail;
    }
    // An unknown status and an available one look the same here: neither adds a part.
    if (statusToday && *statusToday != store::VehicleFleetStatus::available) {
        parts << fleetStatusLabel(*statusToday);
    }
    return parts;
}

QStringList clientParts(const store::Client& client)
{
    QStringList parts;
    for (const auto& value : {client.phone(), client.email()}) {
        // A value that is present but empty is skipped just like an absent one.
        if (value && !value->isEmpty()) {
            parts << *value;
        }
    }
    return parts;
}

QString joinParts(const QStringList& parts)
{
    return parts.join(QStringLiteral("  ·  "));
}

// Returns indices into `items`, not the items themselves, so they hold only while the caller's
// list keeps its order.
std::vector<size_t> pickerOptions(const std::vector<std::pair<QString, QString>>& items,
                                  const QString& searchText)
{
    const QString query = store::trimmed(searchText).toLower();
    std::vector<size_t> options;
    for (size_t i = 0; i < items.size(); ++i) {
        if (query.isEmpty()) {
            // The limit of six applies only without a query; a search goes through the whole list
            // and may return more.
            if (options.size() == kFirstOptions) {
                break;
            }
            options.push_back(i);
        } else if (items[i].first.toLower().contains(query) ||
                   items[i].second.toLower().contains(query)) {
            options.push_back(i);
        }
    }
    return options;
}

}  // namespace welmora::protocols
