#pragma once

#include "store/records/Records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace welmora::store {
class ProtocolRepository;
}

namespace welmora::services {

// The client and vehicle of the protocols a list shows, fetched once per
// protocol id and shared by every tile of that id. A list owns one (as a
// child of its widget), so the fetches end with it.
class ProtocolParties : public QObject {
    Q_OBJECT

public:
    struct Fetch {
        enum class State { pending, ready, failed };
        State state = State::pending;
        std::optional<store::Client> client;
        std::optional<store::Vehicle> vehicle;
    };

    explicit ProtocolParties(store::ProtocolRepository& protocols, QObject* parent = nullptr);

    // The fetch of the protocol's parties: started by the first call for its
    // id; later calls for that id give the same fetch, as it stands now.
    Fetch request(const store::Protocol& protocol);

    // Forgets every fetch, so that the next request reads the rows again (a
    // client or vehicle was changed or erased). A fetch still running is
    // dropped when it ends.
    void clear();

    // How many fetches were started, for tests.
    int started() const { return started_; }
    // How many of the known fetches still run.
    int pending() const;

    // A line's texts of a fetch: the client's name and the registration
    // number, "…" while pending and "—" once failed.
    static QString clientNameText(const Fetch& fetch);
    static QString registrationText(const Fetch& fetch);
    // What a screen reader says for a line of a protocol: its number, kind,
    // registration (when the vehicle is there), client, time (closing, else
    // creation, "dd.MM.yyyy HH:mm") and state, joined by ", ".
    static QString spokenLine(const store::Protocol& protocol, const Fetch& fetch);

    // Calls `show` with the protocol's fetch now, when it ends, and again
    // (pending, then ended) each time the cache is cleared, while `context`
    // lives.
    void follow(QObject* context, const store::Protocol& protocol,
                std::function<void(const Fetch&)> show);

signals:
    // A fetch of this id has ended, well or not.
    void settled(const QString& protocolId);
    // Every fetch was forgotten: lines that show parties ask for them again.
    void cleared();

private:
    QCoro::Task<void> fetch(store::Protocol protocol, quint64 generation);

    store::ProtocolRepository& protocols_;
    std::map<QString, Fetch> fetches_;
    quint64 generation_ = 0;
    int started_ = 0;
};

}  // namespace welmora::services
