/*
 * Draws a one-page PDF into a byte array in memory: a QR code above the number plate, the car's
 * name and a scanning hint. The text parts are built first, because their heights decide how much
 * room is left for the code; only then is a painter opened and the column drawn from top to
 * bottom. The sum in `below` and the steps of `y` use the same gaps, so a gap changed in one must
 * be changed in the other.
 */
#include "protocols/core/pdf/VehicleLabelDocument.h"

#include "protocols/core/VehicleQrLabel.h"
#include "protocols/core/pdf/PdfElements.h"
#include "protocols/core/pdf/PdfFormat.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>

namespace welmora::protocols::pdf {

namespace {

constexpr double kMargin = 16;
constexpr double kLargestCode = 130;

// The dark modules, a rectangle per horizontal run.
QPainterPath qrPath(const QrModules& modules, const QRectF& square)
{
    const double module = square.width() / modules.size;
    QPainterPath path;
    for (int y = 0; y < modules.size; ++y) {
        int x = 0;
        while (x < modules.size) {
            if (!modules.at(x, y)) {
                ++x;
                continue;
            }
            // A row that starts dark, dark, dark, light, dark gives two rectangles: one 3 modules
            // wide at 0 and one 1 module wide at 4. Merging a run leaves no seams between its
            // modules.
            const int start = x;
            while (x < modules.size && modules.at(x, y)) {
                ++x;
            }
            path.addRect(QRectF(square.left() + start * module, square.top() + y * module,
                                (x - start) * module, module));
        }
    }
    return path;
}

}  // namespace

QByteArray renderVehicleQrLabel(const store::Vehicle& vehicle)
{
    const QrModules modules = encodeQr(vehicleQrPayload(vehicle.id()));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Set before the plate and the text boxes are built, since they are given the writer to
    // measure against.
    writer.setResolution(static_cast<int>(kDeviceDpi));
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(100, 70), QPageSize::Millimeter),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setTitle(QStringLiteral("Etykieta QR — ") + vehicle.registrationNumber());
    const QSizeF page = writer.pageLayout().fullRectPoints().size();
    const double width = page.width() - 2 * kMargin;

    const PlateBadge plate(vehicle.registrationNumber(), &writer);
    const QString carName = makeAndModel(vehicle);
    const TextBox car =
        carName.isEmpty()
            ? TextBox()
            : TextBox(carName, TextStyle{10, false, colors::muted, 0, Qt::AlignHCenter}, width,
                      &writer);
    const TextBox hint(
        QStringLiteral("Zeskanuj telefonem, żeby od razu otworzyć wydanie/zwrot tego auta."),
        TextStyle{7.5, false, colors::muted, 0, Qt::AlignHCenter}, width, &writer);
    const double below =
        10 + plate.height() + (car.isEmpty() ? 0 : 6 + car.height()) + 10 + hint.height();
    const double available = page.height() - 2 * kMargin;
    // The page is 198 pt high, so 166 pt are available. With 60 pt below, the code gets 106 and
    // `y` starts at 16; with 30 pt below, it stops at 130 and the 6 pt left over are halved, so
    // `y` starts at 19.
    const double code = std::clamp(available - below, 0.0, kLargestCode);
    double y = kMargin + (available - code - below) / 2;

    QPainter painter(&writer);
    // From here on coordinates are in points, like the page size and the margins.
    painter.scale(kUnitsPerPt, kUnitsPerPt);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(qrPath(modules, QRectF((page.width() - code) / 2, y, code, code)));
    y += code + 10;
    painter.setRenderHint(QPainter::Antialiasing);
    plate.draw(painter, QPointF((page.width() - plate.width()) / 2, y));
    y += plate.height();
    if (!car.isEmpty()) {
        y += 6;
        car.draw(painter, QPointF(kMargin, y));
        y += car.height();
    }
    y += 10;
    hint.draw(painter, QPointF(kMargin, y));
    // Ending the painter finishes the PDF, so it has to come before the buffer is closed and the
    // bytes are returned.
    painter.end();
    buffer.close();
    return bytes;
}

}  // namespace welmora::protocols::pdf
