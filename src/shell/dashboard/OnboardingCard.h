#pragma once

#include "shell/dashboard/ProtocolsWatch.h"
#include "store/records/Records.h"
#include "store/sql/Watch.h"

#include <QWidget>

#include <vector>

namespace welmora::services {
class AppServices;
}

namespace welmora::shell {

// "PIERWSZE KROKI": shown only while the protocol list is known to be empty.
class OnboardingCard : public QWidget {
    Q_OBJECT

public:
    OnboardingCard(services::AppServices& services, ProtocolsWatch* protocols,
                   store::Watch<std::vector<store::Vehicle>>* vehicles,
                   store::Watch<std::vector<store::Client>>* clients, QWidget* parent = nullptr);

private:
    services::AppServices& services_;
};

}  // namespace welmora::shell
