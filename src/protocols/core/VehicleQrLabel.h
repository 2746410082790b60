#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace welmora::protocols {

// What the phone reads from a vehicle's label: "WLMVEHICLE1:" and the id.
QString vehicleQrPayload(const QString& vehicleId);

// The modules of a QR code of `text` at error correction level H, row by row
// (true is dark), without a quiet zone. Raises std::runtime_error when the
// text cannot be encoded.
struct QrModules {
    int size = 0;
    std::vector<bool> dark;
    bool at(int x, int y) const { return dark[static_cast<size_t>(y * size + x)]; }
};
QrModules encodeQr(const QString& text);

// "etykieta-qr-WX_12345-<new id>.pdf": every character of the number other
// than A-Z, a-z and 0-9 becomes "_".
QString vehicleQrLabelFileName(const QString& registrationNumber);

// Creates `path` and writes `content` into it; fails when anything (a file,
// a folder or a link, even a dangling one) already has that name, so nothing
// there is followed or replaced. Raises store::FileSystemException.
void writeNewFile(const QString& path, const QByteArray& content);

// Writes the label as a new file (writeNewFile) in `folder`; returns its path.
QString writeVehicleQrLabel(const QByteArray& pdf, const QString& folder,
                            const QString& registrationNumber);

}  // namespace welmora::protocols
