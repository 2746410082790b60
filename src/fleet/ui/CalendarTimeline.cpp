#include "fleet/ui/CalendarTimeline.h"

#include "fleet/core/VehicleRules.h"
#include "fleet/ui/CalendarUi.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/RegistrationPlateBadge.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <map>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::icons::Glyph;

namespace {

constexpr int kRowHeight = kCalendarRowHeight;
constexpr int kCellPadding = 16;
constexpr int kDotBox = 14;

const QFont& fontOf(qreal px, int weight)
{
    // The few text styles of the rows, made once.
    static std::map<std::pair<int, int>, QFont> fonts;
    const auto key = std::make_pair(int(px * 10), weight);
    auto found = fonts.find(key);
    if (found == fonts.end()) {
        found = fonts.emplace(key, views::theme::fontPx(px, weight)).first;
    }
    return found->second;
}

// A rectangle whose corners on each side are rounded by `radius` or square.
QPainterPath barShape(const QRectF& r, bool roundLeft, bool roundRight, qreal radius)
{
    const qreal rl = roundLeft ? std::min(radius, r.height() / 2) : 0;
    const qreal rr = roundRight ? std::min(radius, r.height() / 2) : 0;
    QPainterPath path;
    path.moveTo(r.left() + rl, r.top());
    path.lineTo(r.right() - rr, r.top());
    if (rr > 0) {
        path.arcTo(QRectF(r.right() - 2 * rr, r.top(), 2 * rr, 2 * rr), 90, -90);
    }
    path.lineTo(r.right(), r.bottom() - rr);
    if (rr > 0) {
        path.arcTo(QRectF(r.right() - 2 * rr, r.bottom() - 2 * rr, 2 * rr, 2 * rr), 0, -90);
    }
    path.lineTo(r.left() + rl, r.bottom());
    if (rl > 0) {
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * rl, 2 * rl, 2 * rl), 270, -90);
    }
    path.lineTo(r.left(), r.top() + rl);
    if (rl > 0) {
        path.arcTo(QRectF(r.left(), r.top(), 2 * rl, 2 * rl), 180, -90);
    }
    path.closeSubpath();
    return path;
}

// Parallel 1 px lines rising at 45°, one every 7 px, from the bar's bottom
// left corner: drawn once into a tile of 7 x 7 and laid over the bar as a
// texture, which gives the same lines as drawing them one by one.
const QPixmap& hatchTile(const QColor& color)
{
    static QHash<QRgb, QPixmap> tiles;
    auto found = tiles.find(color.rgba());
    if (found == tiles.end()) {
        QPixmap tile(7 * 4, 7 * 4);
        tile.fill(Qt::transparent);
        QPainter p(&tile);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, 1));
        const qreal h = tile.height();
        for (qreal x = -h; x < tile.width() + h; x += 7) {
            p.drawLine(QPointF(x, h), QPointF(x + h, 0));
        }
        found = tiles.insert(color.rgba(), tile);
    }
    return *found;
}

void paintHatch(QPainter& p, const QRectF& r, const QColor& color)
{
    QBrush brush(hatchTile(color));
    brush.setTransform(QTransform::fromTranslate(r.left(), r.bottom()));
    p.fillRect(r, brush);
}

}  // namespace

CalendarTimeline::CalendarTimeline(QWidget* parent)
    : QAbstractScrollArea(parent), header_(new CalendarHeaderRow(this))
{
    setViewportMargins(0, kCalendarHeaderHeight, 0, 0);
    setObjectName(QStringLiteral("calendarTimeline"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(kRowHeight / 3);
}

void CalendarTimeline::setContent(std::vector<CalendarRow> rows, CalendarRange range, DateTime now,
                                  std::optional<QString> selectedVehicleId,
                                  std::optional<QString> selectedEventId)
{
    // A drag in progress goes on over the new content while its event is still there.
    std::optional<QString> draggedId;
    if (gesture_.isPressed() && gestureRow_ >= 0) {
        draggedId = eventOf(gestureRow_, gesture_.bar()).id;
    }
    rows_ = std::move(rows);
    range_ = std::move(range);
    now_ = now;
    selectedVehicleId_ = std::move(selectedVehicleId);
    selectedEventId_ = std::move(selectedEventId);
    header_->setRange(range_, now_);
    gridValid_ = false;
    relayout();
    if (draggedId) {
        bool found = false;
        if (gestureRow_ < int(cache_.size())) {
            const std::vector<BarBox>& boxes = cache_[size_t(gestureRow_)].boxes;
            found = gesture_.bar() < int(boxes.size()) &&
                    eventOf(gestureRow_, gesture_.bar()).id == *draggedId;
        }
        if (!found) {
            gesture_.cancel();
            gestureRow_ = -1;
        }
    }
    pressed_.reset();
    if (hoveredRow_ >= rowCount()) {
        hoveredRow_ = -1;
    }
    updateScrollBar();
    viewport()->update();
}

double CalendarTimeline::timelineWidth() const
{
    return viewport()->width() - kCalendarLabelWidth;
}

int CalendarTimeline::rowTop(int row) const
{
    return row * kRowHeight - verticalScrollBar()->value();
}

const FleetEvent& CalendarTimeline::eventOf(int row, int bar) const
{
    const RowCache& cache = cache_[size_t(row)];
    return cache.layout.placements[size_t(cache.boxes[size_t(bar)].placement)].event;
}

std::optional<QRectF> CalendarTimeline::barRect(const QString& eventId) const
{
    for (size_t row = 0; row < cache_.size(); ++row) {
        for (const BarBox& box : cache_[row].boxes) {
            if (cache_[row].layout.placements[size_t(box.placement)].event.id == eventId) {
                return box.rect.translated(kCalendarLabelWidth, rowTop(int(row)));
            }
        }
    }
    return std::nullopt;
}

std::optional<FleetEvent> CalendarTimeline::shownEvent(const QString& eventId) const
{
    for (size_t row = 0; row < cache_.size(); ++row) {
        const RowCache& cache = cache_[row];
        for (size_t bar = 0; bar < cache.boxes.size(); ++bar) {
            const FleetEvent& event = eventOf(int(row), int(bar));
            if (event.id != eventId) {
                continue;
            }
            if (gesture_.isDragging() && gestureRow_ == int(row) && gesture_.bar() == int(bar)) {
                return dragPreview(event, gesture_.state(), timelineWidth(), range_);
            }
            return event;
        }
    }
    return std::nullopt;
}

void CalendarTimeline::relayout()
{
    const double width = std::max(0.0, timelineWidth());
    const QFontMetricsF chipMetrics(fontOf(10.5, QFont::Bold));
    cache_.clear();
    cache_.reserve(rows_.size());
    for (const CalendarRow& row : rows_) {
        RowCache cache;
        cache.layout = layoutLanes(row.events, range_);
        cache.boxes = barBoxes(cache.layout, width);
        if (!cache.layout.hidden.empty()) {
            const QString text = QStringLiteral("+") + QString::number(cache.layout.hidden.size());
            const qreal chipWidth = chipMetrics.horizontalAdvance(text) + 14;
            cache.chip =
                QRectF(width - 8 - chipWidth, rowGeometry(cache.layout.laneCount), chipWidth, 18);
        }
        cache.status = vehicleFleetStatusAt(row.events, now_);
        cache.hasOverdue = hasOverdueEvent(row.events, now_);
        cache_.push_back(std::move(cache));
    }
}

void CalendarTimeline::updateScrollBar()
{
    const int content = rowCount() * kRowHeight;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
}

void CalendarTimeline::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    header_->setGeometry(viewport()->x(), viewport()->y() - kCalendarHeaderHeight,
                         viewport()->width(), kCalendarHeaderHeight);
    relayout();
    updateScrollBar();
}

std::pair<int, RowHit> CalendarTimeline::hitAt(const QPointF& point) const
{
    const int y = int(point.y()) + verticalScrollBar()->value();
    const int row = y / kRowHeight;
    if (point.y() < 0 || row < 0 || row >= rowCount()) {
        return {-1, {}};
    }
    const RowCache& cache = cache_[size_t(row)];
    return {row, hitTestRow(cache.boxes, cache.chip, timelineWidth(),
                            QPointF(point.x(), y - row * kRowHeight))};
}

void CalendarTimeline::setHoveredRow(int row)
{
    if (row != hoveredRow_) {
        hoveredRow_ = row;
        viewport()->update();
    }
}

void CalendarTimeline::updateCursor(int row, const RowHit& hit)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (gesture_.isDragging()) {
        shape = gesture_.state().mode == DragMode::move ? Qt::ClosedHandCursor : Qt::SizeHorCursor;
    } else if (hit.part == RowPart::startHandle || hit.part == RowPart::endHandle) {
        shape = Qt::SizeHorCursor;
    } else if (hit.part == RowPart::bar) {
        shape = cache_[size_t(row)].boxes[size_t(hit.bar)].draggable ? Qt::OpenHandCursor
                                                                     : Qt::PointingHandCursor;
    } else if (hit.part == RowPart::statusCell) {
        shape = Qt::PointingHandCursor;
    }
    viewport()->setCursor(shape);
}

void CalendarTimeline::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const auto [row, hit] = hitAt(event->position());
    if (row < 0) {
        return;
    }
    if (hit.part == RowPart::bar || hit.part == RowPart::startHandle ||
        hit.part == RowPart::endHandle) {
        const BarBox& box = cache_[size_t(row)].boxes[size_t(hit.bar)];
        std::optional<DragMode> mode;
        if (hit.part == RowPart::startHandle) {
            mode = DragMode::resizeStart;
        } else if (hit.part == RowPart::endHandle) {
            mode = DragMode::resizeEnd;
        } else if (box.draggable) {
            mode = DragMode::move;
        }
        gesture_.press(hit.bar, mode, event->position().x());
        gestureRow_ = row;
        return;
    }
    pressed_ = std::make_pair(row, hit);
}

void CalendarTimeline::mouseMoveEvent(QMouseEvent* event)
{
    if (gesture_.isPressed()) {
        if (gesture_.move(event->position().x(), QApplication::startDragDistance())) {
            updateCursor(-1, {});
            viewport()->update();
        }
        return;
    }
    const auto [row, hit] = hitAt(event->position());
    setHoveredRow(row);
    updateCursor(row, hit);
}

void CalendarTimeline::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (gesture_.isPressed()) {
        const int row = gestureRow_;
        const FleetEvent dragged = eventOf(row, gesture_.bar());
        const BarGesture::Release release = gesture_.release();
        gestureRow_ = -1;
        std::optional<RescheduleRequest> request;
        if (release == BarGesture::Release::drop) {
            request = commitDrag(gesture_.state(), dragged, timelineWidth(), range_);
        }
        viewport()->update();
        const auto [overRow, over] = hitAt(event->position());
        updateCursor(overRow, over);
        if (release == BarGesture::Release::tap && onSelectEvent) {
            onSelectEvent(dragged);
        } else if (request && onReschedule) {
            onReschedule(*request);
        }
        return;
    }
    if (!pressed_) {
        return;
    }
    const auto [pressRow, pressHit] = *pressed_;
    pressed_.reset();
    const auto [row, hit] = hitAt(event->position());
    if (row != pressRow || hit.part != pressHit.part) {
        return;
    }
    const Vehicle vehicle = rows_[size_t(row)].vehicle;
    if (hit.part == RowPart::statusCell && onSelectVehicle) {
        onSelectVehicle(vehicle);
    } else if (hit.part == RowPart::empty && onEmptyTap) {
        onEmptyTap(vehicle, timeAtRowPosition(range_, hit.fraction));
    }
}

void CalendarTimeline::leaveEvent(QEvent* event)
{
    QAbstractScrollArea::leaveEvent(event);
    setHoveredRow(-1);
}

void CalendarTimeline::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (onShift) {
            onShift(event->key() == Qt::Key_Left ? -1 : 1);
        }
        break;
    case Qt::Key_T:
        if (onToday) {
            onToday();
        }
        break;
    case Qt::Key_Escape:
        if (gesture_.isPressed()) {
            gesture_.cancel();
            gestureRow_ = -1;
            viewport()->update();
        } else if (onEscape) {
            onEscape();
        }
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CalendarTimeline::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    if (gesture_.isPressed() && !viewport()->underMouse()) {
        gesture_.cancel();
        gestureRow_ = -1;
        viewport()->update();
    }
}

bool CalendarTimeline::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave) {
        setHoveredRow(-1);
    }
    if (event->type() != QEvent::ToolTip) {
        return QAbstractScrollArea::viewportEvent(event);
    }
    auto* help = static_cast<QHelpEvent*>(event);
    const auto [row, hit] = hitAt(help->pos());
    QString tip;
    if (row >= 0) {
        const RowCache& cache = cache_[size_t(row)];
        if (hit.bar >= 0) {
            const FleetEvent shown = *shownEvent(eventOf(row, hit.bar).id);
            const QStringList lines = eventBarTooltipLines(shown, now_);
            tip = QStringLiteral("<b>") + lines.front().toHtmlEscaped() + QStringLiteral("</b>");
            for (qsizetype i = 1; i < lines.size(); ++i) {
                tip += QStringLiteral("<br>") + lines[i].toHtmlEscaped();
            }
        } else if (hit.part == RowPart::hiddenChip) {
            tip = hiddenEventsTooltip(int(cache.layout.hidden.size()));
        } else if (hit.part == RowPart::statusCell &&
                   help->pos().x() >= kCalendarLabelWidth - kCellPadding - kDotBox - 4) {
            tip = vehicleStatusDotText(cache.status, cache.hasOverdue);
        }
    }
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), tip, viewport());
    }
    return true;
}

void CalendarTimeline::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    paintRows(p, viewport()->rect(), verticalScrollBar()->value());
}

void CalendarTimeline::paintRows(QPainter& p, const QRect& area, int scrollTop) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    p.drawPixmap(area.topLeft(), gridBackground(area.size(), dpr));
    const double width = area.width() - kCalendarLabelWidth;
    const RowSpan span = visibleRows(scrollTop, area.height(), rowCount());
    for (int row = span.first; row < span.last; ++row) {
        paintRow(p, row, area.top() + row * kRowHeight - scrollTop, width);
    }
}

const QPixmap& CalendarTimeline::gridBackground(const QSize& size, qreal dpr) const
{
    if (!gridValid_ || grid_.size() != size * dpr || grid_.devicePixelRatio() != dpr) {
        grid_ = QPixmap(size * dpr);
        grid_.setDevicePixelRatio(dpr);
        grid_.fill(c::background);
        QPainter p(&grid_);
        p.setRenderHint(QPainter::Antialiasing);
        paintGrid(p, QRect(QPoint(0, 0), size));
        gridValid_ = true;
    }
    return grid_;
}

const QPixmap& CalendarTimeline::glyph(Glyph glyph, const QColor& color, int size, bool filled,
                                       qreal dpr) const
{
    const QString key = QStringLiteral("%1/%2/%3/%4/%5")
                            .arg(int(glyph))
                            .arg(color.rgba())
                            .arg(size)
                            .arg(filled)
                            .arg(dpr);
    auto found = glyphs_.find(key);
    if (found == glyphs_.end()) {
        found = glyphs_.insert(key, views::icons::pixmap(glyph, color, size, filled, dpr));
    }
    return *found;
}

void CalendarTimeline::paintGrid(QPainter& p, const QRect& area) const
{
    const double width = area.width() - kCalendarLabelWidth;
    if (width <= 0 || range_.columns.empty()) {
        return;
    }
    const double n = double(range_.columns.size());
    const qreal top = area.top();
    const qreal height = area.height();
    for (size_t j = 0; j < range_.columns.size(); ++j) {
        const CalendarColumn& column = range_.columns[j];
        const qreal x0 = kCalendarLabelWidth + double(j) * width / n;
        const qreal x1 = kCalendarLabelWidth + double(j + 1) * width / n;
        if (column.isToday) {
            p.fillRect(QRectF(x0, top, x1 - x0, height), withAlpha(c::accentContainer, 0.40));
        } else if (column.isWeekend) {
            p.fillRect(QRectF(x0, top, x1 - x0, height), withAlpha(c::background, 0.55));
        }
        if (j > 0) {
            p.setPen(QPen(withAlpha(c::border, 0.65), 0.5));
            p.drawLine(QPointF(x0, top), QPointF(x0, top + height));
        }
    }
    p.setPen(QPen(c::border, 1));
    p.drawLine(QPointF(kCalendarLabelWidth + 0.5, top),
               QPointF(kCalendarLabelWidth + 0.5, top + height));
    if (const std::optional<double> fraction = range_.nowFraction(now_)) {
        const qreal x = kCalendarLabelWidth + *fraction * width;
        p.setPen(QPen(withAlpha(c::accent, 0.45), 1.2));
        p.drawLine(QPointF(x, top), QPointF(x, top + height));
    }
}

void CalendarTimeline::paintRow(QPainter& p, int row, int top, double width) const
{
    const CalendarRow& content = rows_[size_t(row)];
    const RowCache& cache = cache_[size_t(row)];
    const bool selected = selectedVehicleId_ && *selectedVehicleId_ == content.vehicle.id();
    const QRectF rowRect(0, top, kCalendarLabelWidth + std::max(0.0, width), kRowHeight);
    if (selected) {
        p.fillRect(rowRect, withAlpha(c::accentContainer, 0.5));
    } else if (row == hoveredRow_) {
        p.fillRect(rowRect, withAlpha(c::textMuted, 0.13));
    }
    paintStatusCell(p, row, top);
    p.setPen(QPen(c::border, 1));
    p.drawLine(QPointF(0, top + kRowHeight - 0.5),
               QPointF(rowRect.right(), top + kRowHeight - 0.5));
    if (width <= 0) {
        return;
    }
    p.save();
    p.setClipRect(QRectF(kCalendarLabelWidth, top, width, kRowHeight));
    if (cache.layout.placements.empty() && cache.layout.hidden.empty()) {
        p.setFont(fontOf(11.5, QFont::Normal));
        p.setPen(withAlpha(c::textMuted, 0.6));
        const QRectF hint(kCalendarLabelWidth + 16, top, width - 32, kRowHeight);
        p.drawText(hint, Qt::AlignCenter,
                   p.fontMetrics().elidedText(
                       QStringLiteral("Brak zaplanowanych wydań w tym okresie — kliknij, aby "
                                      "dodać rezerwację"),
                       Qt::ElideRight, int(hint.width())));
    }
    for (size_t bar = 0; bar < cache.boxes.size(); ++bar) {
        const BarBox& box = cache.boxes[bar];
        const LanePlacement& placement = cache.layout.placements[size_t(box.placement)];
        const bool dragged =
            gesture_.isDragging() && gestureRow_ == row && gesture_.bar() == int(bar);
        const FleetEvent shown = dragged
                                     ? dragPreview(placement.event, gesture_.state(), width, range_)
                                     : placement.event;
        if (cache.texts.size() != cache.boxes.size()) {
            cache.texts.assign(cache.boxes.size(), std::nullopt);
        }
        paintBar(p, shown, placement.geometry, box.rect.translated(kCalendarLabelWidth, top),
                 selectedEventId_ && *selectedEventId_ == placement.event.id, dragged,
                 dragged ? nullptr : &cache.texts[bar]);
    }
    if (cache.chip) {
        const QRectF chip = cache.chip->translated(kCalendarLabelWidth, top);
        p.setPen(QPen(c::outlineBorder, 1));
        p.setBrush(c::surface);
        p.drawRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), chip.height() / 2,
                          chip.height() / 2);
        p.setFont(fontOf(10.5, QFont::Bold));
        p.setPen(c::textSecondary);
        p.drawText(chip, Qt::AlignCenter,
                   QStringLiteral("+") + QString::number(cache.layout.hidden.size()));
    }
    p.restore();
}

void CalendarTimeline::paintStatusCell(QPainter& p, int row, int top) const
{
    const RowCache& cache = cache_[size_t(row)];
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    if (cache.cell.isNull() || cache.cell.devicePixelRatio() != dpr) {
        cache.cell = QPixmap(QSize(kCalendarLabelWidth, kRowHeight - 1) * dpr);
        cache.cell.setDevicePixelRatio(dpr);
        cache.cell.fill(c::surface);
        QPainter cellPainter(&cache.cell);
        cellPainter.setRenderHint(QPainter::Antialiasing);
        drawStatusCell(cellPainter, row);
    }
    p.drawPixmap(QPointF(0, top), cache.cell);
}

void CalendarTimeline::drawStatusCell(QPainter& p, int row) const
{
    const int top = 0;
    const Vehicle& vehicle = rows_[size_t(row)].vehicle;
    const RowCache& cache = cache_[size_t(row)];
    const bool selected = selectedVehicleId_ && *selectedVehicleId_ == vehicle.id();
    if (selected) {
        p.fillRect(QRectF(0, top, 3, kRowHeight), c::accent);
    }
    const QSizeF plate =
        views::RegistrationPlateBadge::naturalSize(vehicle.registrationNumber(), true, p.device());
    const QString name = vehicleName(vehicle);
    const qreal nameHeight = name.isEmpty() ? 0 : 3 + 13;
    const qreal blockTop = top + (kRowHeight - plate.height() - nameHeight) / 2;
    const qreal textWidth = kCalendarLabelWidth - 2 * kCellPadding - kDotBox - 8;
    views::RegistrationPlateBadge::paint(p, QRectF(QPointF(kCellPadding, blockTop), plate),
                                         vehicle.registrationNumber(), true);
    if (!name.isEmpty()) {
        p.setFont(fontOf(11.5, QFont::Normal));
        p.setPen(c::textMuted);
        const QRectF line(kCellPadding, blockTop + plate.height() + 3, textWidth, 13);
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(name, Qt::ElideRight, int(textWidth)));
    }
    const QPointF dot(kCalendarLabelWidth - kCellPadding - kDotBox / 2.0, top + kRowHeight / 2.0);
    if (cache.hasOverdue) {
        p.drawPixmap(QPointF(dot.x() - 7.5, dot.y() - 7.5),
                     glyph(Glyph::warning, c::error, 15, true, p.device()->devicePixelRatioF()));
        return;
    }
    const QColor color = toneDotColor(calendarStatusTone(cache.status));
    p.setPen(QPen(withAlpha(color, 0.25), 3));
    p.setBrush(color);
    p.drawEllipse(dot, 5.5, 5.5);
    p.setPen(Qt::NoPen);
    p.drawEllipse(dot, 4, 4);
}

void CalendarTimeline::paintBar(QPainter& p, const FleetEvent& event, const BarGeometry& geometry,
                                const QRectF& rect, bool selected, bool dragged,
                                std::optional<std::pair<QStaticText, QStaticText>>* texts) const
{
    const FleetEventStyle& style = event.style(now_);
    const QColor background = rgb(style.background);
    const QColor accent = rgb(style.accent);
    const QColor foreground = rgb(style.foreground);
    const BarContent content = barContent(rect.width(), rect.height(), geometry.openEnded);
    const QPainterPath shape = barShape(rect, !geometry.continuesLeft,
                                        !(geometry.continuesRight || geometry.openEnded), 6);
    p.save();
    if (dragged) {
        p.setOpacity(0.72);
    }
    if (selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 38));
        p.drawPath(shape.translated(0, 3));
        p.setBrush(QColor(0, 0, 0, 51));
        p.drawPath(shape.translated(0, 1));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    p.drawPath(shape);
    if (style.hatched) {
        p.save();
        p.setClipPath(shape, Qt::IntersectClip);
        paintHatch(p, rect, withAlpha(accent, 0.30));
        p.restore();
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(selected ? QPen(foreground, 1.6) : QPen(withAlpha(accent, 0.40), 1));
    p.drawPath(shape);
    if (content.icon) {
        p.setClipRect(rect, Qt::IntersectClip);
        qreal x = rect.left() + 6;
        const qreal right = rect.right() - 6 - (content.arrow ? 12 + 4 : 0);
        const qreal dpr = p.device()->devicePixelRatioF();
        p.drawPixmap(QPointF(x, std::round(rect.center().y() - 6.5)),
                     glyph(eventStyleGlyph(style.key), foreground, 13, false, dpr));
        x += 13 + 5;
        if (content.title && right > x) {
            const QFont& titleFont = fontOf(11.5, QFont::DemiBold);
            const QFont& timeFont = fontOf(10.5, QFont::Normal);
            const qreal titleHeight = 11.5 * 1.15 + 2;
            const qreal timeHeight = content.timeLine ? 10.5 * 1.2 + 2 : 0;
            qreal y = rect.center().y() - (titleHeight + timeHeight) / 2;
            // Laid out once and kept for the bar (a dragged bar's time changes).
            std::pair<QStaticText, QStaticText> cut;
            if (!texts || !*texts) {
                const QFontMetrics titleMetrics(titleFont);
                const QFontMetrics timeMetrics(timeFont);
                cut.first.setText(
                    titleMetrics.elidedText(event.title, Qt::ElideRight, int(right - x)));
                cut.first.setTextFormat(Qt::PlainText);
                cut.first.prepare(QTransform(), titleFont);
                if (content.timeLine) {
                    cut.second.setText(timeMetrics.elidedText(eventBarTimeText(event, now_),
                                                              Qt::ElideRight, int(right - x)));
                    cut.second.setTextFormat(Qt::PlainText);
                    cut.second.prepare(QTransform(), timeFont);
                }
                if (texts) {
                    *texts = cut;
                }
            } else {
                cut = **texts;
            }
            const QFontMetricsF titleMetrics(titleFont);
            p.setFont(titleFont);
            p.setPen(foreground);
            p.drawStaticText(QPointF(x, y + (titleHeight - titleMetrics.height()) / 2), cut.first);
            if (content.timeLine) {
                const QFontMetricsF timeMetrics(timeFont);
                p.setFont(timeFont);
                p.setPen(withAlpha(foreground, 0.75));
                p.drawStaticText(
                    QPointF(x, y + titleHeight + (timeHeight - timeMetrics.height()) / 2),
                    cut.second);
            }
        }
        if (content.arrow) {
            p.drawPixmap(QPointF(rect.right() - 6 - 12, std::round(rect.center().y() - 6)),
                         glyph(Glyph::arrowRight, withAlpha(foreground, 0.6), 12, false, dpr));
        }
    }
    p.restore();
}

}  // namespace welmora::fleet
