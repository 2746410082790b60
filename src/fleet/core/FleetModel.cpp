#include "fleet/core/FleetModel.h"

#include "store/repositories/ClientRepository.h"
#include "store/repositories/ProtocolRepository.h"
#include "store/repositories/ReservationRepository.h"
#include "store/repositories/VehicleRepository.h"
#include "store/sql/Background.h"

#include <QTimer>

#include <algorithm>

namespace welmora::fleet {

namespace {

constexpr auto kStaleTimerName = "fleetStaleTimer";
// QTimer takes an int of milliseconds; a later moment is reached in steps.
constexpr qint64 kLongestWaitMs = 24LL * 60 * 60 * 1000;

// `now` is read on the window thread; the build itself runs on the pool and
// owns its inputs through the shared copies. They are moved into the build, so
// that a list which a newer delivery has replaced meanwhile is let go on the
// pool, not here. Most writes (a draft's autosave, a client's phone) leave the
// snapshot as it was; the comparison with the current one is made there too,
// and such a snapshot is not announced.
QCoro::Task<std::optional<FleetSnapshot>> buildOffThread(
    FleetStream::Inputs inputs, std::shared_ptr<const FleetSnapshot> current, DateTime now)
{
    // A named lambda: GCC 12 may destroy a temporary of a co_await expression twice.
    auto build = [inputs = std::move(inputs), current = std::move(current),
                  now]() -> std::optional<FleetSnapshot> {
        const auto& [vehicles, protocols, clients, reservations] = inputs;
        FleetSnapshot snapshot =
            buildFleetSnapshot(*vehicles, *protocols, *clients, *reservations, now);
        if (current && snapshot == *current) {
            return std::nullopt;
        }
        return snapshot;
    };
    std::optional<FleetSnapshot> snapshot = co_await store::runInBackground(std::move(build));
    co_return snapshot;
}

void armStaleTimer(QTimer* timer, const FleetStream& stream, const store::Clock& clock)
{
    if (!stream.hasData() || !stream.value().staleAt) {
        timer->stop();
        return;
    }
    const qint64 waitMicros =
        stream.value().staleAt->microsSinceEpoch() - clock.now().microsSinceEpoch();
    // Rounded up, so that the timer never fires before the moment.
    const qint64 waitMs = std::clamp<qint64>((waitMicros + 999) / 1000, 0, kLongestWaitMs);
    timer->start(static_cast<int>(waitMs));
}

}  // namespace

FleetModel::FleetModel(store::VehicleRepository& vehicles, store::ProtocolRepository& protocols,
                       store::ClientRepository& clients, store::ReservationRepository& reservations,
                       const store::Clock& clock)
    : vehicles_(vehicles),
      protocols_(protocols),
      clients_(clients),
      reservations_(reservations),
      clock_(clock)
{
}

FleetStream* FleetModel::watch(QObject* owner) const
{
    const store::Clock* clock = &clock_;
    auto* stream = new FleetStream(
        std::make_tuple(vehicles_.watchAll(owner), protocols_.watchAll(owner),
                        clients_.watchAll(owner), reservations_.watchPlanned(owner)),
        FleetStream::ChangeCombiner(
            [clock](FleetStream::Inputs inputs, std::shared_ptr<const FleetSnapshot> current) {
                return buildOffThread(std::move(inputs), std::move(current),
                                      clock->now().toLocal());
            }),
        owner);

    auto* timer = new QTimer(stream);
    timer->setObjectName(QLatin1String(kStaleTimerName));
    timer->setSingleShot(true);
    QObject::connect(stream, &store::CombinedWatchBase::changed, timer,
                     [timer, stream, clock] { armStaleTimer(timer, *stream, *clock); });
    QObject::connect(timer, &QTimer::timeout, stream, [timer, stream, clock] {
        if (!stream->hasData() || !stream->value().staleAt) {
            return;
        }
        if (clock->now().isBefore(*stream->value().staleAt)) {
            armStaleTimer(timer, *stream, *clock);
            return;
        }
        stream->refresh();
    });
    return stream;
}

QTimer* FleetModel::staleTimer(const FleetStream* stream)
{
    return stream->findChild<QTimer*>(QLatin1String(kStaleTimerName), Qt::FindDirectChildrenOnly);
}

}  // namespace welmora::fleet
