/*
 * Keeps one fetch per protocol id in a map and tells its end by signal. A call to request puts a
 * pending entry in the map and starts the coroutine, which fills the entry and emits `settled`;
 * follow listens and asks again, so the map is where a line gets its state. A generation number,
 * raised by clear, tells results of forgotten fetches from current ones.
 */
#include "services/ProtocolParties.h"

#include "store/repositories/ProtocolRepository.h"

#include <QPointer>
#include <QStringList>

namespace welmora::services {

ProtocolParties::ProtocolParties(store::ProtocolRepository& protocols, QObject* parent)
    : QObject(parent), protocols_(protocols)
{
}

ProtocolParties::Fetch ProtocolParties::request(const store::Protocol& protocol)
{
    const auto found = fetches_.find(protocol.id());
    if (found != fetches_.end()) {
        // A failed fetch is given back too, so it is not tried again until clear() empties the
        // map.
        return found->second;
    }
    // The entry must be there before the coroutine starts, as fetch drops a result whose id is not
    // in the map.
    fetches_[protocol.id()] = Fetch{};
    ++started_;
    // Runs on by itself; its end is told through `settled`.
    QCoro::Task<void> running = fetch(protocol, generation_);
    Q_UNUSED(running);
    // Looked up again, since the fetch may already have ended inside the call above.
    return fetches_[protocol.id()];
}

int ProtocolParties::pending() const
{
    int count = 0;
    for (const auto& [id, fetch] : fetches_) {
        count += fetch.state == Fetch::State::pending ? 1 : 0;
    }
    return count;
}

QString ProtocolParties::clientNameText(const Fetch& fetch)
{
    if (fetch.client) {
        return fetch.client->fullName();
    }
    return fetch.state == Fetch::State::failed ? QStringLiteral("—") : QStringLiteral("…");
}

QString ProtocolParties::registrationText(const Fetch& fetch)
{
    if (fetch.vehicle) {
        return fetch.vehicle->registrationNumber();
    }
    return fetch.state == Fetch::State::failed ? QStringLiteral("—") : QStringLiteral("…");
}

QString ProtocolParties::spokenLine(const store::Protocol& protocol, const Fetch& fetch)
{
    const bool issue = protocol.kind() == store::ProtocolKind::issue;
    const bool draft = protocol.status() == store::ProtocolStatus::draft;
    const store::DateTime when = protocol.finalizedAt().value_or(protocol.createdAt());
    QStringList parts{protocol.documentNumber(),
                      issue ? QStringLiteral("Wydanie") : QStringLiteral("Zwrot")};
    if (fetch.vehicle) {
        parts << fetch.vehicle->registrationNumber().trimmed().toUpper();
    }
    parts << clientNameText(fetch)
          << when.toLocal().toQDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))
          << (draft ? QStringLiteral("Szkic") : QStringLiteral("Zamknięty"));
    return parts.join(QStringLiteral(", "));
}

void ProtocolParties::follow(QObject* context, const store::Protocol& protocol,
                             std::function<void(const Fetch&)> show)
{
    auto again = [this, protocol, show] {
        show(request(protocol));
    };
    connect(this, &ProtocolParties::settled, context,
            [again, id = protocol.id()](const QString& settled) {
                // `settled` is emitted for every id, so each follower picks out its own.
                if (settled == id) {
                    again();
                }
            });
    connect(this, &ProtocolParties::cleared, context, again);
    again();
}

void ProtocolParties::clear()
{
    fetches_.clear();
    // Raised before `cleared` is emitted, because followers request again inside that signal and
    // their fetches must carry the new number.
    ++generation_;
    emit cleared();
}

QCoro::Task<void> ProtocolParties::fetch(store::Protocol protocol, quint64 generation)
{
    QPointer<ProtocolParties> self(this);
    // Copied now, as `protocol` is moved away below.
    const QString id = protocol.id();
    Fetch result;
    try {
        auto parties = co_await protocols_.getClientAndVehicle(std::move(protocol));
        result.state = Fetch::State::ready;
        result.client = std::move(parties.first);
        result.vehicle = std::move(parties.second);
    } catch (...) {
        // A list shows "—" for parties it cannot read; nothing else to tell.
        result.state = Fetch::State::failed;
    }
    // `self` is tested first, since `generation_` may not be read once the object is gone. A fetch
    // begun in generation 0 that ends after one clear() finds 1 and stops, even when a new pending
    // entry stands under the same id.
    if (!self || generation != generation_) {
        co_return;
    }
    const auto found = fetches_.find(id);
    if (found == fetches_.end()) {
        co_return;
    }
    found->second = std::move(result);
    emit settled(id);
}

}  // namespace welmora::services
