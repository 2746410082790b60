/*
 * Paints a vehicle card straight from the list model's row, with no child widgets. Beside the
 * photo the layout runs from both ends: `y` moves down past the plate and the name, while `bottom`
 * moves up from the lower edge past the year and VIN row and then the status row. Neither end
 * checks the other, so the height given by sizeHint() has to hold both.
 */
#include "fleet/ui/VehicleCardDelegate.h"

#include "fleet/core/VehicleRules.h"
#include "fleet/ui/VehicleListModel.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/CardSurface.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/StatusPill.h"

#include <QPainter>
#include <QPainterPath>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::theme::TextRole;

namespace {

constexpr int kPadding = 14;
constexpr int kSpacing = 6;

void paintPhoto(QPainter& p, const QRectF& box, const QImage& photo)
{
    // The clip set below would otherwise stay on the painter and cut off the texts drawn after the
    // photo.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(box, 10, 10);
    p.setClipPath(clip);
    if (photo.isNull()) {
        p.fillRect(box, c::surface);
        const qreal icon = 30;
        views::icons::paint(
            p, QRectF(box.center().x() - icon / 2, box.center().y() - icon / 2, icon, icon),
            views::icons::Glyph::vehicles, c::textMuted);
    } else {
        // Made to cover the square: drawn at its own size, centred.
        const QSizeF shown = photo.deviceIndependentSize();
        // The picture keeps its proportions and fills the box, and the clip cuts what sticks out.
        // A 200 x 150 photo in a box of 100 x 100 becomes 133.3 x 100, with 16.7 lost on the left
        // and on the right.
        const QSizeF cover = shown.scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(box.center().x() - cover.width() / 2,
                            box.center().y() - cover.height() / 2, cover.width(), cover.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, photo);
    }
    p.restore();
}

}  // namespace

void VehicleCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    // The row is read through rowAt() and not through roles, so the view has to show the
    // VehicleListModel itself: an index of a proxy model fails this cast and its card stays
    // unpainted.
    const auto* model = qobject_cast<const VehicleListModel*>(index.model());
    if (!model) {
        return;
    }
    const VehicleCardRow& row = model->rowAt(index.row());
    const store::Vehicle& vehicle = row.vehicle;
    QPainter& p = *painter;
    p.save();
    const QRectF card = views::paintCardSurface(p, option);
    const QRectF inner = card.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const QRectF photo(inner.left(), inner.top(), VehicleListModel::kPhotoSide,
                       VehicleListModel::kPhotoSide);
    paintPhoto(p, photo, index.data(VehicleListModel::PhotoRole).value<QImage>());

    const qreal x = photo.right() + 14;
    const qreal width = inner.right() - x;
    qreal y = inner.top();
    const QSizeF plate =
        views::RegistrationPlateBadge::naturalSize(vehicle.registrationNumber(), true, p.device());
    views::RegistrationPlateBadge::paint(p, QRectF(QPointF(x, y), plate),
                                         vehicle.registrationNumber(), true);
    y += plate.height() + kSpacing;

    const QString name = vehicleName(vehicle);
    QFont titleFont = views::theme::font(TextRole::titleMedium);
    // The placeholder for a missing name is italic and muted. The style is set before the font
    // goes to linesFor(), so the lines are broken for the font they are drawn in.
    titleFont.setItalic(name.isEmpty());
    p.setFont(titleFont);
    p.setPen(name.isEmpty() ? c::textMuted : c::text);
    const QFontMetricsF titleMetrics(titleFont);
    const QStringList lines = views::ElidedLabel::linesFor(
        name.isEmpty() ? QStringLiteral("Marka i model nieuzupełnione") : name, titleFont,
        int(width), 2);
    for (const QString& line : lines) {
        p.drawText(QRectF(x, y, width, titleMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignTop,
                   line);
        y += titleMetrics.lineSpacing();
    }

    // From the bottom: the year and VIN row when there is one, above it the status row.
    // The year and VIN row lies below the photo, so it takes the card's whole
    // width: a VIN of 17 characters fits beside the year on the narrowest card.
    const QString vin = vehicle.vin().value_or(QString());
    const bool extra = vehicle.productionYear() || !vin.isEmpty();
    const QFont small = views::theme::font(TextRole::bodySmall);
    const QSize statusPill = views::StatusPill::sizeFor(vehicleStatusLabel(row.status), false);
    qreal bottom = inner.bottom();
    if (extra) {
        const qreal top = bottom - statusPill.height();
        // The row moves to the card's left edge only when it clears the photo by kSpacing;
        // otherwise it stays in the text column. With a photo ending at 110, a row top of 118
        // passes (110 + 6 = 116), while with one ending at 115 it does not (121).
        qreal left = top >= photo.bottom() + kSpacing ? inner.left() : x;
        if (vehicle.productionYear()) {
            const QString year = QString::number(*vehicle.productionYear());
            const QSize yearPill = views::StatusPill::sizeFor(year, false);
            views::StatusPill::paint(p, QRectF(QPointF(left, top), yearPill), year,
                                     store::StatusTone::neutral);
            // The VIN gets what the year pill leaves of the row; without a year it starts at the
            // row's left edge.
            left += yearPill.width() + 8;
        }
        if (!vin.isEmpty()) {
            p.setFont(small);
            p.setPen(c::textMuted);
            const QString text = QFontMetricsF(small).elidedText(
                QStringLiteral("VIN ") + vin, Qt::ElideRight, inner.right() - left);
            p.drawText(QRectF(left, top, inner.right() - left, statusPill.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        bottom = top - kSpacing;
    }
    // Without a year or VIN `bottom` is still the card's inner edge, so the status row takes the
    // lowest place.
    const QRectF pill(QPointF(x, bottom - statusPill.height()), statusPill);
    views::StatusPill::paint(p, pill, vehicleStatusLabel(row.status),
                             vehicleStatusTone(row.status));
    if (row.mileage) {
        p.setFont(small);
        p.setPen(c::textMuted);
        p.drawText(
            QRectF(pill.right() + 8, pill.top(), inner.right() - pill.right() - 8, pill.height()),
            Qt::AlignRight | Qt::AlignVCenter,
            QString::number(*row.mileage) + QStringLiteral(" km"));
    }
    p.restore();
}

QSize VehicleCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The size is the same for every row, whatever it holds: the name is limited to two lines, and
    // the optional bottom row only pushes the status row up.
    return {340, 178};
}

}  // namespace welmora::fleet
