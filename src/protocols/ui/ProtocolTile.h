#pragma once

#include "services/ProtocolParties.h"
#include "store/records/Records.h"

#include <QWidget>

namespace welmora::services {
class AppServices;
}

namespace welmora::views {
class ElidedLabel;
class RegistrationPlateBadge;
}  // namespace welmora::views

class QHBoxLayout;

namespace welmora::protocols {

// One protocol in a list: its kind, number, plate, client and time, kind and
// state; a click opens the protocol's details. The client and vehicle come
// from the list's shared `parties`.
class ProtocolTile : public QWidget {
    Q_OBJECT

public:
    ProtocolTile(services::AppServices& services, store::Protocol protocol,
                 services::ProtocolParties& parties, QWidget* parent = nullptr);

    const store::Protocol& protocol() const { return protocol_; }
    // The second line as shown: the client, "  ·  " and the time.
    QString detailText() const;
    // The plate shown, empty while no vehicle is known.
    QString plateText() const;

private:
    void showParties(const services::ProtocolParties::Fetch& fetch);

    store::Protocol protocol_;
    QHBoxLayout* plateBox_;
    views::RegistrationPlateBadge* plate_ = nullptr;
    views::ElidedLabel* detail_;
};

}  // namespace welmora::protocols
