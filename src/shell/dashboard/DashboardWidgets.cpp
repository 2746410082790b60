#include "shell/dashboard/DashboardWidgets.h"

#include "store/repositories/ProtocolRepository.h"
#include "views/async/Spawn.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/SurfaceCard.h"

#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace welmora::shell {

namespace c = views::theme::colors;
using views::icons::Glyph;

namespace {
constexpr int kHoverMs = 140;

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}
}  // namespace

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    return label;
}

LoadingCard::LoadingCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loadingCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* card = new views::SurfaceCard(nullptr, QMargins(0, 32, 0, 32));
    card->body()->addWidget(new views::BusyIndicator(28, 3), 0, Qt::AlignHCenter);
    layout->addWidget(card);
}

ContentSlot::ContentSlot(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void ContentSlot::setContent(QWidget* content)
{
    if (content_) {
        // Out of the tree at once, so that nothing finds it while it waits to go.
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    content_ = content;
    if (content_) {
        layout_->addWidget(content_);
    }
}

ResponsiveGrid::ResponsiveGrid(QList<QWidget*> items, int wide, int narrow, int threshold, int hGap,
                               int vGap, QWidget* parent)
    : QWidget(parent),
      items_(std::move(items)),
      grid_(new QGridLayout(this)),
      wide_(wide),
      narrow_(narrow),
      threshold_(threshold)
{
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(hGap);
    grid_->setVerticalSpacing(vGap);
    for (QWidget* item : items_) {
        item->setParent(this);
    }
    arrange(wide_);
}

void ResponsiveGrid::setNarrowAlignment(QWidget* item, Qt::Alignment alignment)
{
    narrowAlignment_.insert(item, alignment);
    const int columns = columns_;
    columns_ = 0;
    arrange(columns);
}

void ResponsiveGrid::setWideStretches(QList<int> stretches)
{
    wideStretches_ = std::move(stretches);
    const int columns = columns_;
    columns_ = 0;
    arrange(columns);
}

int ResponsiveGrid::heightForWidth(int width) const
{
    return grid_->totalHeightForWidth(width);
}

void ResponsiveGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(width() >= threshold_ ? wide_ : narrow_);
}

void ResponsiveGrid::arrange(int columns)
{
    if (columns == columns_) {
        return;
    }
    for (QWidget* item : items_) {
        grid_->removeWidget(item);
    }
    const bool wide = columns == wide_;
    for (int col = 0; col < std::max(wide_, narrow_); ++col) {
        const int stretch = wide && col < wideStretches_.size() ? wideStretches_[col] : 1;
        grid_->setColumnStretch(col, col < columns ? stretch : 0);
    }
    for (int i = 0; i < items_.size(); ++i) {
        const Qt::Alignment alignment = columns == narrow_ && columns != wide_
                                            ? narrowAlignment_.value(items_[i])
                                            : Qt::Alignment();
        grid_->addWidget(items_[i], i / columns, i % columns, alignment);
    }
    columns_ = columns;
    updateGeometry();
    emit columnsChanged(columns);
}

TapArea::TapArea(std::function<void()> onTap, qreal radius, QColor hoverFill, QWidget* parent)
    : views::TapSurface(std::move(onTap), parent),
      radius_(radius),
      hoverFill_(hoverFill.isValid() ? hoverFill : withAlpha(c::text, 0.05)),
      fade_(new QVariantAnimation(this))
{
    fade_->setDuration(kHoverMs);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        highlight_ = v.toReal();
        update();
    });
}

void TapArea::stateChanged()
{
    const qreal target = isHovered() ? 1.0 : 0.0;
    if (fade_->endValue().toReal() != target || fade_->state() != QAbstractAnimation::Running) {
        fade_->stop();
        fade_->setStartValue(highlight_);
        fade_->setEndValue(target);
        fade_->start();
    }
    update();
}

void TapArea::paintEvent(QPaintEvent*)
{
    const bool ring = isFocused() && hasFocus();
    if (highlight_ <= 0 && !ring) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (highlight_ > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(hoverFill_, hoverFill_.alphaF() * highlight_));
        p.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }
    if (ring) {
        p.setPen(QPen(c::accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), std::max<qreal>(radius_, 4),
                          std::max<qreal>(radius_, 4));
    }
}

HoverRow::HoverRow(QWidget* child, std::function<void()> onTap, QWidget* parent)
    : TapArea(std::move(onTap), 0, c::background, parent)
{
    setObjectName(QStringLiteral("hoverRow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

CounterTile::CounterTile(int total, int today, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("counterTile"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(0);
    QLabel* value =
        plainLabel(QString::number(total), views::theme::fontPx(17, QFont::Bold), c::accent, this);
    value->setObjectName(QStringLiteral("counterTotal"));
    value->setAlignment(Qt::AlignRight);
    QLabel* todayLabel = plainLabel(QStringLiteral("razem, %1 dziś").arg(today),
                                    views::theme::fontPx(11.5), c::textMuted, this);
    todayLabel->setObjectName(QStringLiteral("counterToday"));
    todayLabel->setAlignment(Qt::AlignRight);
    layout->addWidget(value);
    layout->addWidget(todayLabel);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CounterTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(c::accentContainer);
    p.setPen(QPen(withAlpha(c::accent, 0.25), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

TrendChip::TrendChip(const QString& deltaText, Trend trend, QWidget* parent)
    : QWidget(parent), trend_(trend)
{
    setObjectName(QStringLiteral("trendChip"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const Glyph glyph = trend == Trend::up     ? Glyph::chevronUp
                        : trend == Trend::down ? Glyph::chevronDown
                                               : Glyph::minus;
    layout->addWidget(new views::IconView(glyph, colour(), 13, this));
    setToolTip(deltaText);
}

QColor TrendChip::colour() const
{
    switch (trend_) {
    case Trend::up:
        return c::success;
    case Trend::down:
        return c::error;
    case Trend::none:
        break;
    }
    return c::textMuted;
}

namespace {
// A tile whose whole area reacts to the pointer when it has an action.
QWidget* tileFrame(QWidget* content, std::function<void()> onTap, QWidget* parent)
{
    QWidget* frame = onTap ? static_cast<QWidget*>(new TapArea(std::move(onTap), 6, {}, parent))
                           : new QWidget(parent);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return frame;
}
}  // namespace

KpiTile::KpiTile(const QString& label, const QString& value, std::optional<KpiDelta> delta,
                 QColor valueColour, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
{
    setMinimumWidth(168);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(3);
    QLabel* labelText =
        plainLabel(label, views::theme::fontPx(11.5, QFont::Bold, 0.6), c::textMuted, content);
    labelText->setObjectName(QStringLiteral("kpiLabel"));
    column->addWidget(labelText);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    QLabel* valueText = plainLabel(value, views::theme::fontPx(20, QFont::ExtraBold),
                                   valueColour.isValid() ? valueColour : c::text, content);
    valueText->setObjectName(QStringLiteral("kpiValue"));
    row->addWidget(valueText);
    if (delta) {
        row->addWidget(new TrendChip(delta->text, delta->trend, content), 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    column->addLayout(row);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tileFrame(content, std::move(onTap), this));
}

FleetStateTile::FleetStateTile(const QString& value, const QString& label, const QString& caption,
                               QColor valueColour, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fleetStateTile"));
    const bool tappable = static_cast<bool>(onTap);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    QLabel* labelText = plainLabel(label.toUpper(), views::theme::fontPx(11.5, QFont::Bold, 0.7),
                                   c::textMuted, content);
    labelText->setObjectName(QStringLiteral("fleetTileLabel"));
    column->addWidget(labelText);
    column->addSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    QLabel* valueText =
        plainLabel(value, views::theme::fontPx(34, QFont::ExtraBold, -0.5), valueColour, content);
    valueText->setObjectName(QStringLiteral("fleetTileValue"));
    row->addWidget(valueText, 0, Qt::AlignBottom);
    if (tappable) {
        row->addWidget(new views::IconView(Glyph::chevronRight, c::textMuted, 13, content), 0,
                       Qt::AlignBottom);
    }
    row->addStretch(1);
    column->addLayout(row);
    column->addSpacing(2);
    auto* captionText = new views::ElidedLabel(caption, 2, content);
    captionText->setObjectName(QStringLiteral("fleetTileCaption"));
    captionText->setFont(views::theme::fontPx(12.5));
    captionText->setColor(c::textMuted);
    column->addWidget(captionText);
    column->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tileFrame(content, std::move(onTap), this));
}

FramedBox::FramedBox(QWidget* parent) : QWidget(parent), body_(new QVBoxLayout(this))
{
    body_->setContentsMargins(1, 1, 1, 1);
    body_->setSpacing(0);
}

void FramedBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), views::theme::cardRadius,
                         views::theme::cardRadius);
    p.fillPath(shape, c::card);
    p.setPen(QPen(c::border, 1));
    p.drawPath(shape);
}

QWidget* panelError(const QString& message, const QString& details, int padding)
{
    auto* card = new views::SurfaceCard(nullptr, padding);
    card->setObjectName(QStringLiteral("panelError"));
    card->body()->addWidget(new views::ErrorPanel(message, details));
    return card;
}

}  // namespace welmora::shell
