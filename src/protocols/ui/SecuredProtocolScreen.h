#pragma once

#include "store/records/Records.h"

#include <QWidget>

namespace welmora::services {
class AppServices;
}

namespace welmora::protocols {

// The screen shown after a protocol has been closed.
class SecuredProtocolScreen : public QWidget {
    Q_OBJECT

public:
    SecuredProtocolScreen(services::AppServices& services, store::Protocol protocol,
                          QWidget* parent = nullptr);

    const store::Protocol& protocol() const { return protocol_; }

private:
    store::Protocol protocol_;
};

}  // namespace welmora::protocols
