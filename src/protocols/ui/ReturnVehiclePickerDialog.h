#pragma once

#include "store/records/Records.h"

#include <QWidget>

#include <vector>

namespace welmora::services {
class AppServices;
}

namespace welmora::protocols {

// "Który pojazd wraca?": one line per open handover, in the order given,
// from which the user opens the protocol or starts its return on top of the
// dialog. Shown as a dialog route without a result; "Zamknij" closes it.
class ReturnVehiclePickerDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr int kContentWidth = 520;

    ReturnVehiclePickerDialog(services::AppServices& services,
                              std::vector<store::Protocol> openHandovers,
                              QWidget* parent = nullptr);

    const std::vector<store::Protocol>& handovers() const { return handovers_; }

private:
    std::vector<store::Protocol> handovers_;
};

// How an open handover's line reads its time out when no return date is set:
// "wydane dziś" within the first 24 hours, "od wczoraj" within 48, else
// "od N dni", counting whole 24-hour periods since the handover.
QString timeOutText(const store::DateTime& handedOver, const store::DateTime& now);

}  // namespace welmora::protocols
