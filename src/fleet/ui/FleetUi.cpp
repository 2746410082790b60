/*
 * Builds widgets for the fleet pages: buttons, status icons, page frames and photo tiles. A list
 * page can take its header from listPageHeader() and pass it to addListPageFrame(), which sets a
 * scrolling column under it and returns the places to fill. showAddFirst() puts an empty state
 * with an add button into a layout it is given. photoBox() returns a tile that loads its picture
 * by itself once it is visible and has a size.
 */
#include "fleet/ui/FleetUi.h"

#include "services/Thumbnails.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/EmptyState.h"
#include "views/widgets/PageHeader.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::icons::Glyph;

namespace {

// A photo cut to a rounded rectangle, or an icon on a dark tile. The
// picture is made off the window thread at the size the box is shown at, and
// again when the box grows past it.
class PhotoBox : public QWidget {
public:
    PhotoBox(services::Thumbnails& thumbnails, std::optional<QString> path, int radius,
             int iconSize, QWidget* parent)
        : QWidget(parent),
          thumbnails_(thumbnails),
          path_(std::move(path)),
          radius_(radius),
          iconSize_(iconSize)
    {
    }

protected:
    // Size and visibility can come in either order and loadIfSmall() needs both, so both events
    // try it.
    void resizeEvent(QResizeEvent*) override { loadIfSmall(); }
    void showEvent(QShowEvent*) override { loadIfSmall(); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), radius_, radius_);
        p.setClipPath(clip);
        if (photo_.isNull()) {
            p.fillRect(rect(), c::surface);
            // The icon is drawn only without a path or after a failed load. While a picture is on
            // its way the tile stays plain.
            if (!path_ || failed_) {
                const QRectF icon((width() - iconSize_) / 2.0, (height() - iconSize_) / 2.0,
                                  iconSize_, iconSize_);
                views::icons::paint(p, icon, Glyph::vehicles, c::textMuted);
            }
            return;
        }
        // The photo covers the whole box and the clip cuts off what sticks out. A 400 by 300 photo
        // in a 100 by 100 box is drawn about 133 by 100 from x = -16.7, so some 17 pixels are lost
        // on each side.
        const QSizeF scaled =
            photo_.deviceIndependentSize().scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                            scaled.width(), scaled.height());
        p.drawImage(target, photo_);
    }

private:
    // The size in device pixels: a box of 200 by 100 at a ratio of 2 wants 400 by 200.
    QSize wanted() const { return (QSizeF(size()) * devicePixelRatioF()).toSize(); }

    void loadIfSmall()
    {
        if (!path_ || !isVisible() || size().isEmpty()) {
            return;
        }
        const QSize want = wanted();
        // loading_ is the size last asked for, whether it has arrived or not, so repeated resizes
        // start no second load. At a ratio of 2 a box of 200 by 100 asks for 500 by 250. Grown to
        // 240 by 120 it wants 480 by 240, which still fits; at 260 by 130 it wants 520 by 260 and
        // asks for 650 by 325.
        if (loading_.isValid() && loading_.width() >= want.width() &&
            loading_.height() >= want.height()) {
            return;
        }
        // Room to grow a little without another decode.
        loading_ = (QSizeF(want) * 1.25).toSize();
        views::spawn(this, load(*path_, loading_));
    }

    QCoro::Task<void> load(QString path, QSize size)
    {
        QPointer<PhotoBox> self(this);
        std::optional<QImage> image = co_await thumbnails_.load(path, size);
        // The box may be gone after the wait, or may have asked for another size meanwhile. The
        // late result is then dropped, so that it cannot overwrite the newer one.
        if (!self || size != loading_) {
            co_return;
        }
        // A failed load empties the picture, so painting falls back to the icon. loading_ keeps
        // its value, so the load is tried again only when the box outgrows it.
        failed_ = !image;
        photo_ = image.value_or(QImage());
        photo_.setDevicePixelRatio(devicePixelRatioF());
        if (failed_) {
            setObjectName(QStringLiteral("photoPlaceholder"));
        }
        update();
    }

    services::Thumbnails& thumbnails_;
    std::optional<QString> path_;
    int radius_;
    int iconSize_;
    QImage photo_;
    QSize loading_;
    bool failed_ = false;
};

}  // namespace

std::optional<Glyph> complianceGlyph(store::ComplianceStatus status)
{
    switch (status) {
    case store::ComplianceStatus::overdue:
        return Glyph::error;
    case store::ComplianceStatus::soon:
        return Glyph::clock;
    case store::ComplianceStatus::ok:
    case store::ComplianceStatus::unset:
        break;
    }
    return std::nullopt;
}

Glyph vehicleStatusGlyph(store::VehicleFleetStatus status)
{
    switch (status) {
    case store::VehicleFleetStatus::available:
        return Glyph::checkCircle;
    case store::VehicleFleetStatus::issued:
        return Glyph::person;
    case store::VehicleFleetStatus::reserved:
        return Glyph::calendarClock;
    case store::VehicleFleetStatus::service:
        return Glyph::wrench;
    case store::VehicleFleetStatus::unavailable:
        break;
    }
    return Glyph::lock;
}

QPushButton* filledButton(const QString& text, const QString& objectName,
                          std::function<void()> onClick, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    views::theme::setVariant(button, "filled");
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QPushButton::clicked, button, std::move(onClick));
    return button;
}

QWidget* listPageHeader(const QString& title, const QString& subtitle, const QString& addText,
                        const QString& addName, Glyph addGlyph, std::function<void()> onAdd,
                        QWidget* page)
{
    QPushButton* add = filledButton(addText, addName, std::move(onAdd));
    add->setIcon(views::icons::icon(addGlyph, c::onAccent, 16));
    return new views::PageHeader(title, subtitle, {add}, page);
}

// It only adds to the box and clears nothing: a second call would put another empty state under
// the first.
void showAddFirst(QVBoxLayout* box, const AddFirstState& state, std::function<void()> onAdd)
{
    auto* empty =
        new views::EmptyState(state.glyph, state.title, state.message,
                              filledButton(state.buttonText, state.buttonName, std::move(onAdd)));
    empty->setObjectName(state.name);
    box->addSpacing(40);
    box->addWidget(empty);
}

QPushButton* textButton(const QString& text, const QString& objectName,
                        std::function<void()> onClick, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    views::theme::setVariant(button, "text");
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QPushButton::clicked, button, std::move(onClick));
    return button;
}

QToolButton* backButton(QWidget* parent)
{
    auto* back = new QToolButton(parent);
    back->setObjectName(QStringLiteral("backButton"));
    back->setToolTip(QStringLiteral("Wstecz"));
    back->setIcon(views::icons::icon(Glyph::arrowLeft, c::text, 20));
    back->setIconSize(QSize(20, 20));
    views::theme::setVariant(back, "icon");
    back->setCursor(Qt::PointingHandCursor);
    return back;
}

QScrollArea* scrollingColumn(QVBoxLayout*& column, int maxWidth, int spacing, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(28, 20, 28, 32);
    auto* box = new QWidget;
    box->setMaximumWidth(maxWidth);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // column is an output: the caller gets the layout to fill here and the scroll area as the
    // return value.
    column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    row->addStretch(1);
    // Against side stretches of 1 the box takes nearly all the width until it reaches maxWidth,
    // and then the sides share the rest and centre it. In a viewport of 1000 the margins leave
    // 944; with a maxWidth of 760 about 92 remain on each side.
    row->addWidget(box, 1000);
    row->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

// The page must not have a layout yet, since Qt does not replace an existing one. The state box
// comes above the content, and the last stretch keeps short content at the top.
ListPageFrame addListPageFrame(QWidget* page, QWidget* header, int maxWidth, int spacing)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(header);
    QVBoxLayout* column = nullptr;
    ListPageFrame frame{};
    frame.scroll = scrollingColumn(column, maxWidth, spacing, page);
    outer->addWidget(frame.scroll, 1);
    frame.stateBox = new QVBoxLayout;
    column->addLayout(frame.stateBox);
    frame.content = new QWidget;
    frame.contentColumn = new QVBoxLayout(frame.content);
    frame.contentColumn->setContentsMargins(0, 0, 0, 0);
    frame.contentColumn->setSpacing(14);
    column->addWidget(frame.content);
    column->addStretch(1);
    return frame;
}

QWidget* photoBox(services::Thumbnails& thumbnails, const std::optional<QString>& path, int width,
                  int height, int radius, int iconSize, QWidget* parent)
{
    // A path without a file behind it counts as no photo, so no load is tried and the placeholder
    // name is set at once.
    const bool exists = path && QFileInfo(*path).isFile();
    auto* box = new PhotoBox(thumbnails, exists ? path : std::nullopt, radius, iconSize, parent);
    box->setObjectName(exists ? QStringLiteral("vehiclePhoto")
                              : QStringLiteral("photoPlaceholder"));
    // A width of zero or less leaves the width to the layout; the height is always fixed.
    if (width > 0) {
        box->setFixedWidth(width);
    }
    box->setFixedHeight(height);
    return box;
}

}  // namespace welmora::fleet
