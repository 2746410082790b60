#pragma once

#include "store/records/Records.h"

#include <QByteArray>

namespace welmora::protocols::pdf {

// The one-page label of 100 by 70 mm: the vehicle's QR code, its plate, its
// make and model and a line for the user, in one centred column. The code
// is as large as the 16 pt margins allow, at most 130 pt.
QByteArray renderVehicleQrLabel(const store::Vehicle& vehicle);

}  // namespace welmora::protocols::pdf
