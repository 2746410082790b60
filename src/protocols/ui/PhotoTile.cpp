#include "protocols/ui/PhotoTile.h"

#include "protocols/core/PhotoAngles.h"
#include "store/files/StoredPath.h"
#include "store/sql/Background.h"
#include "views/async/Spawn.h"
#include "views/theme/FocusRing.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/ElidedLabel.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace welmora::protocols {

namespace colors = views::theme::colors;
namespace icons = views::icons;

namespace {

const QColor kAmber{0xF5, 0x9E, 0x0B};
constexpr qreal kRadius = 6;

QFont badgeFont()
{
    return views::theme::fontPx(10.5, QFont::Bold);
}

// Icon, gap and the word, with 4 px on each side.
QRect badgeRect(const QRect& box)
{
    const int text = QFontMetrics(badgeFont()).horizontalAdvance(QStringLiteral("import"));
    return QRect(box.left() + 3, box.bottom() - 3 - 18, 4 + 12 + 3 + text + 5, 18);
}

}  // namespace

PhotoPicture::PhotoPicture(const store::Photo& photo, services::AppServices& services, QSize size,
                           qreal opacity, QWidget* parent)
    : QWidget(parent), imported_(photo.source() == store::PhotoSource::imported), opacity_(opacity)
{
    setObjectName(QStringLiteral("photoPicture"));
    setFixedSize(size);
    if (imported_) {
        setToolTip(QStringLiteral("Zaimportowane z pliku, nie zrobione aparatem"));
    }
    views::spawn(this, load(services.thumbnails,
                            store::resolveStoredPath(services.seams.dataDir, photo.filePath())));
}

QCoro::Task<void> PhotoPicture::load(services::Thumbnails& thumbnails, QString path)
{
    QPointer<PhotoPicture> self(this);
    const QSize wanted = size() * devicePixelRatioF();
    std::optional<QImage> image;
    try {
        std::optional<QImage> loaded = co_await thumbnails.load(path, wanted);
        image = std::move(loaded);
    } catch (...) {
        image.reset();
    }
    if (!self) {
        co_return;
    }
    picture_ = std::move(image);
    missing_ = !picture_;
    if (picture_) {
        picture_->setDevicePixelRatio(devicePixelRatioF());
    }
    update();
}

void PhotoPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.setClipPath(clip);
    p.fillRect(rect(), colors::surface);
    if (picture_) {
        const QSizeF scaled =
            QSizeF(picture_->size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                            scaled.width(), scaled.height());
        p.setOpacity(opacity_);
        p.drawImage(target, *picture_);
        p.setOpacity(1.0);
    } else {
        const int icon = std::min(28, height() / 3);
        icons::paint(p, QRectF((width() - icon) / 2.0, (height() - icon) / 2.0, icon, icon),
                     missing_ ? icons::Glyph::image : icons::Glyph::camera, colors::textMuted);
    }
    p.setClipping(false);
    p.setPen(QPen(colors::border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    if (imported_) {
        const QRect badge = badgeRect(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(kAmber);
        p.drawRoundedRect(badge, 4, 4);
        icons::paint(p, QRectF(badge.left() + 4, badge.top() + 3, 12, 12), icons::Glyph::upload,
                     Qt::black);
        p.setPen(Qt::black);
        p.setFont(badgeFont());
        p.drawText(badge.adjusted(19, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("import"));
    }
}

PhotoTile::PhotoTile(const store::Photo& photo, services::AppServices& services, int width,
                     std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent), photo_(photo)
{
    setObjectName(QStringLiteral("photoTile"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kCaptionGap);
    picture_ =
        new PhotoPicture(photo, services, QSize(width, static_cast<int>(width * 0.75)), 1.0, this);
    column->addWidget(picture_);
    auto* label = new views::ElidedLabel(photoAngleLabel(photo.angle()), 1, this);
    label->setFixedWidth(width);
    column->addWidget(label);
    setFixedWidth(width);
    if (onDelete) {
        auto* button = new QToolButton(picture_);
        button->setObjectName(QStringLiteral("photoDeleteButton"));
        button->setToolTip(QStringLiteral("Usuń zdjęcie"));
        button->setAccessibleName(QStringLiteral("Usuń zdjęcie"));
        button->setIcon(icons::icon(icons::Glyph::close, colors::text, 14));
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedSize(24, 24);
        button->setStyleSheet(
            QStringLiteral("QToolButton { background: rgba(8, 13, 22, 200); border: none; "
                           "border-radius: 12px; } QToolButton:hover { background: %1; }")
                .arg(colors::dangerContainer.name()));
        button->move(width - 3 - 24, 3);
        connect(button, &QToolButton::clicked, this, [onDelete] { onDelete(); });
        delete_ = button;
    }
}

EmptyShotTile::EmptyShotTile(const QString& label, QWidget* parent)
    : QAbstractButton(parent), hover_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("emptyShotTile"));
    setText(label);
    setAccessibleName(QStringLiteral("Dodaj zdjęcie: ") + label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(132, 99);
    hover_->setDuration(140);
    connect(hover_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        hoverAmount_ = v.toReal();
        update();
    });
}

void EmptyShotTile::enterEvent(QEnterEvent* event)
{
    hover_->stop();
    hover_->setStartValue(hoverAmount_);
    hover_->setEndValue(isEnabled() ? 1.0 : 0.0);
    hover_->start();
    QAbstractButton::enterEvent(event);
}

void EmptyShotTile::leaveEvent(QEvent* event)
{
    hover_->stop();
    hover_->setStartValue(hoverAmount_);
    hover_->setEndValue(0.0);
    hover_->start();
    QAbstractButton::leaveEvent(event);
}

void EmptyShotTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool lit = hoverAmount_ > 0.5 || views::showsFocusRing(this);
    const QColor edge = lit ? colors::accent : colors::outlineBorder;
    p.setPen(QPen(edge, 1.0 + 0.4 * hoverAmount_, Qt::DashLine));
    p.setBrush(colors::surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius, kRadius);
    const QRectF icon((width() - 24) / 2.0, 24, 24, 24);
    icons::paint(p, icon, icons::Glyph::camera, lit ? colors::accent : colors::textMuted);
    p.setFont(views::theme::fontPx(12.5, QFont::Medium));
    p.setPen(isEnabled() ? colors::textSecondary : colors::textMuted);
    const QString label = QFontMetrics(p.font()).elidedText(text(), Qt::ElideRight, width() - 16);
    p.drawText(QRect(8, 56, width() - 16, 20), Qt::AlignCenter, label);
}

}  // namespace welmora::protocols
