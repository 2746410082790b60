/*
 * Paints the visible rows mostly from stored pixmaps, as hovering and scrolling would otherwise
 * redraw everything. paintRows() takes each row from rowImage(), which lays paintRow() over the
 * shared grid, and paints afresh only a row with a dragged or fading bar. The focus outline goes
 * on top and is in no stored image. The painting methods are const but fill these caches, and
 * their checks notice size, pixel ratio and hover, not content. Whoever changes rows, selection,
 * range or time must therefore reset the affected images, cells, texts and gridValid_.
 */
#include "fleet/ui/CalendarTimeline.h"

#include "fleet/core/VehicleRules.h"
#include "fleet/ui/CalendarBarPainting.h"
#include "fleet/ui/CalendarUi.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/RegistrationPlateBadge.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <map>

// The painting of the calendar's rows; the layout is in CalendarTimeline.cpp,
// the input in CalendarTimelineKeys.cpp and CalendarTimelineMouse.cpp, the
// bars' shapes and texts in CalendarBarPainting.cpp.

namespace welmora::fleet {

using views::theme::withAlpha;

namespace c = views::theme::colors;
using views::icons::Glyph;

namespace {

constexpr int kRowHeight = kCalendarRowHeight;
constexpr int kCellPadding = 16;
constexpr int kDotBox = 14;

}  // namespace

void CalendarTimeline::paintEvent(QPaintEvent*)
{
    // The whole viewport is painted whatever part was asked for; the area and the scroll are
    // passed on, so paintRows() reads neither from the widget.
    QPainter p(viewport());
    paintRows(p, viewport()->rect(), verticalScrollBar()->value());
}

void CalendarTimeline::paintRows(QPainter& p, const QRect& area, int scrollTop) const
{
    if (area.isEmpty()) {
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The grid is the same all the way down, so its top serves as the
    // background of any row; at least one row tall for that.
    const QPixmap& grid =
        gridBackground(QSize(area.width(), std::max(area.height(), kRowHeight)), dpr);
    const double width = area.width() - kCalendarLabelWidth;
    const RowSpan span = visibleRows(scrollTop, area.height(), rowCount());
    // Where the last visible row ends; span.last is one past it. Below it the grid goes on without
    // rows.
    const int below = area.top() + span.last * kRowHeight - scrollTop;
    if (below <= area.bottom()) {
        // QRect::bottom() is the last pixel inside, hence the + 1. In an area from 0 to 299 with
        // rows ending at 180, the rest is 120 high.
        const QRect rest(area.left(), below, area.width(), area.bottom() + 1 - below);
        // The source rectangle counts device pixels, so it is scaled by the pixel ratio, while the
        // target is in logical units.
        p.drawPixmap(rest, grid, QRect(QPoint(0, 0), rest.size() * dpr));
    }
    const qint64 nowMs = clock_.isValid() ? clock_.elapsed() : 0;
    for (int row = span.first; row < span.last; ++row) {
        const int top = area.top() + row * kRowHeight - scrollTop;
        if ((gesture_.isDragging() && gestureRow_ == row) || rowIsFading(row, nowMs)) {
            // The dragged bar shows new times at every move, a fading bar a
            // new look at every frame: painted afresh.
            const QRect rowArea(area.left(), top, area.width(), kRowHeight);
            p.drawPixmap(rowArea, grid, QRect(QPoint(0, 0), rowArea.size() * dpr));
            paintRow(p, row, top, width);
        } else {
            p.drawPixmap(QPoint(area.left(), top), rowImage(row, area.width(), grid));
        }
    }
    // Comes after the loop, when the images for this span exist, and so keeps them.
    dropFarImages(span);
    // Last, so that the outline, which reaches beyond its bar, is not covered by a neighbouring
    // row.
    paintFocusedBar(p, area, scrollTop);
}

bool CalendarTimeline::rowIsFading(int row, qint64 nowMs) const
{
    // A quick way out for the usual case, which spares looking up the id of each bar in the row.
    if (!transitions_.anyMoving(nowMs)) {
        return false;
    }
    const RowCache& cache = cache_[size_t(row)];
    for (size_t bar = 0; bar < cache.boxes.size(); ++bar) {
        if (transitions_.isMoving(eventOf(row, int(bar)).id, nowMs)) {
            return true;
        }
    }
    return false;
}

void CalendarTimeline::paintFocusedBar(QPainter& p, const QRect& area, int scrollTop) const
{
    // A click sets focusedBarId_ as well, but the outline is meant for the keyboard, so
    // barFocusByKeys_ must be set too.
    if (!focusedBarId_ || !barFocusByKeys_ || !hasFocus()) {
        return;
    }
    const std::optional<std::pair<int, int>> found = locateBar(*focusedBarId_);
    if (!found) {
        return;
    }
    const auto [row, bar] = *found;
    // A box is measured from the left of the time area and the top of its row, so both are added,
    // less the scroll.
    const QRectF rect = cache_[size_t(row)].boxes[size_t(bar)].rect.translated(
        area.left() + kCalendarLabelWidth, area.top() + row * kRowHeight - scrollTop);
    p.save();
    // Keeps the outline of a bar at the left edge from running into the label column.
    p.setClipRect(QRectF(area.left() + kCalendarLabelWidth, area.top(),
                         area.width() - kCalendarLabelWidth, area.height()));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c::accent, 2));
    p.drawRoundedRect(rect.adjusted(-2, -2, 2, 2), 8, 8);
    p.restore();
}

const QPixmap& CalendarTimeline::rowImage(int row, int width, const QPixmap& grid) const
{
    const RowCache& cache = cache_[size_t(row)];
    const qreal dpr = grid.devicePixelRatio();
    // Counted in device pixels, like QPixmap::size(): a width of 800 at a ratio of 1.5 makes 1200.
    const QSize size = QSize(width, kRowHeight) * dpr;
    const bool hovered = row == hoveredRow_;
    // Hover is part of the check because the tint is painted into the image. When the pointer
    // changes rows, just the row it left and the row it entered are redrawn.
    if (cache.image.isNull() || cache.image.size() != size ||
        cache.image.devicePixelRatio() != dpr || cache.imageHovered != hovered) {
        // A row is listed once, when it gets its first image; redrawing an existing image must not
        // add it again.
        if (cache.image.isNull()) {
            imagedRows_.push_back(row);
        }
        cache.image = QPixmap(size);
        // Set before the painter is opened, so that the drawing below is in logical units.
        cache.image.setDevicePixelRatio(dpr);
        QPainter p(&cache.image);
        p.drawPixmap(QPoint(0, 0), grid, QRect(QPoint(0, 0), size));
        p.setRenderHint(QPainter::Antialiasing);
        paintRow(p, row, 0, width - kCalendarLabelWidth);
        cache.imageHovered = hovered;
    }
    return cache.image;
}

void CalendarTimeline::dropFarImages(const RowSpan& span) const
{
    // Keeps one more screenful of images above and below for scrolling. With rows 10 to 15 in view
    // the span is 10 to 16 and the margin 6, so rows 4 to 21 stay.
    const int margin = span.last - span.first;
    std::erase_if(imagedRows_, [&](int row) {
        if (row >= span.first - margin && row < span.last + margin) {
            return false;
        }
        // The image is cleared and the row unlisted together, so rowImage() lists it again later.
        // The listed rows must exist in cache_, so the list has to be reset when rows go away.
        cache_[size_t(row)].image = QPixmap();
        return true;
    });
}

const QPixmap& CalendarTimeline::gridBackground(const QSize& size, qreal dpr) const
{
    // Size and ratio are compared here, but a new range or a new current time shows only through
    // gridValid_.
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
    // Holds everything that changes the picture. The alpha is part of the colour, so a faded arrow
    // and a full one are stored apart, and so are two pixel ratios.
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
    // Without columns the division below would be by zero, and without width there is nothing to
    // draw.
    if (width <= 0 || range_.columns.empty()) {
        return;
    }
    const double n = double(range_.columns.size());
    const qreal top = area.top();
    const qreal height = area.height();
    for (size_t j = 0; j < range_.columns.size(); ++j) {
        const CalendarColumn& column = range_.columns[j];
        // Both edges are worked out from the index, not added up, so neighbours meet without gaps.
        // With 7 columns over 700, column 3 runs from 300 to 400 after the label.
        const qreal x0 = kCalendarLabelWidth + double(j) * width / n;
        const qreal x1 = kCalendarLabelWidth + double(j + 1) * width / n;
        // Today wins over the weekend: a Saturday that is today gets the accent tint alone.
        if (column.isToday) {
            p.fillRect(QRectF(x0, top, x1 - x0, height), withAlpha(c::accentContainer, 0.40));
        } else if (column.isWeekend) {
            p.fillRect(QRectF(x0, top, x1 - x0, height), withAlpha(c::background, 0.55));
        }
        // The first column has no line of its own, as the stronger line beside the label column is
        // drawn there.
        if (j > 0) {
            p.setPen(QPen(withAlpha(c::border, 0.65), 0.5));
            p.drawLine(QPointF(x0, top), QPointF(x0, top + height));
        }
    }
    p.setPen(QPen(c::border, 1));
    p.drawLine(QPointF(kCalendarLabelWidth + 0.5, top),
               QPointF(kCalendarLabelWidth + 0.5, top + height));
    // The line is part of the grid's pixmap, so it moves only when the grid is drawn anew. A
    // fraction of 0.5 puts it in the middle of the time area.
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
    // The width is negative if the area is narrower than the label column; the row is then as wide
    // as the label.
    const QRectF rowRect(0, top, kCalendarLabelWidth + std::max(0.0, width), kRowHeight);
    // The selected row keeps its tint under the pointer, and the status cell is drawn over either
    // tint.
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
    // Holds bars and texts inside the time area, so that none of them paints over the status cell.
    p.setClipRect(QRectF(kCalendarLabelWidth, top, width, kRowHeight));
    // A row whose events are all hidden behind the chip is not empty, so both lists are checked.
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
        // Boxes and placements are numbered separately; box.placement leads from one to the other.
        const LanePlacement& placement = cache.layout.placements[size_t(box.placement)];
        const bool dragged =
            gesture_.isDragging() && gestureRow_ == row && gesture_.bar() == int(bar);
        const FleetEvent shown = dragged
                                     ? dragPreview(placement.event, gesture_.state(), width, range_)
                                     : placement.event;
        // A different size means the texts belong to an earlier layout, so all are thrown away. A
        // new layout with as many boxes passes this test and must clear them itself.
        if (cache.texts.size() != cache.boxes.size()) {
            cache.texts.assign(cache.boxes.size(), std::nullopt);
        }
        // The dragged bar gets no place to store its texts, or the times of the preview would
        // remain there after the drag.
        paintBar(p, shown, placement.geometry, box.rect.translated(kCalendarLabelWidth, top),
                 barLook(placement.event.id), dragged, dragged ? nullptr : &cache.texts[bar]);
    }
    if (cache.chip) {
        const QRectF chip = cache.chip->translated(kCalendarLabelWidth, top);
        p.setPen(QPen(c::outlineBorder, 1));
        p.setBrush(c::surface);
        // Drawn half a pixel inwards so that the border lies within the chip; a radius of half the
        // height makes the ends round.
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
    // Stored apart from the row's image, so a hover redraws the row without painting the plate and
    // the name again. A new status or selection is not noticed here and has to reset the cell.
    if (cache.cell.isNull() || cache.cell.devicePixelRatio() != dpr) {
        // One pixel shorter than the row, which leaves room for the dividing line at the bottom.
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
    // The cell is painted into its own pixmap, so it starts at 0 wherever the row is on screen.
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
    // A gap of 3 and a line of 13, or nothing without a name, so the plate alone is centred then.
    // If a row were 60 high and the plate 24, the block would start at 10 with a name and at 18
    // without.
    const qreal nameHeight = name.isEmpty() ? 0 : 3 + 13;
    const qreal blockTop = top + (kRowHeight - plate.height() - nameHeight) / 2;
    // What remains after padding on both sides, the dot's box and a gap of 8: the label width
    // minus 54.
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
    // The warning sign takes the dot's place, centred on the same point: it is 15 wide, hence the
    // 7.5. The status colour is not shown then.
    if (cache.hasOverdue) {
        p.drawPixmap(QPointF(dot.x() - 7.5, dot.y() - 7.5),
                     glyph(Glyph::warning, c::error, 15, true, p.device()->devicePixelRatioF()));
        return;
    }
    const QColor color = toneDotColor(calendarStatusTone(cache.status));
    // Half of the pen lies outside the ellipse, so the faint ring reaches 5.5 + 1.5 = 7 from the
    // centre and just fills the box of 14.
    p.setPen(QPen(withAlpha(color, 0.25), 3));
    p.setBrush(color);
    p.drawEllipse(dot, 5.5, 5.5);
    p.setPen(Qt::NoPen);
    p.drawEllipse(dot, 4, 4);
}

void CalendarTimeline::paintBar(QPainter& p, const FleetEvent& event, const BarGeometry& geometry,
                                const QRectF& rect, const BarLook& shownLook, bool dragged,
                                std::optional<std::pair<QStaticText, QStaticText>>* texts) const
{
    // Taken from the event as shown, which for a dragged bar is the preview, so style and texts
    // follow the times under the pointer.
    const FleetEventStyle& style = event.style(now_);
    // A bar not seen by the transitions yet (painted before its content came) takes its own look.
    const BarLook look = shownLook.fill.isValid()
                             ? shownLook
                             : barLookOf(style, selectedEventId_ && *selectedEventId_ == event.id);
    const QColor accent = rgb(style.accent);
    const QColor foreground = rgb(style.foreground);
    const BarContent content = barContent(rect.width(), rect.height(), geometry.openEnded);
    // An end is closed if the event really ends there. One that began before the range has an open
    // left side, and one without an end is open on the right even when it does not run past the
    // range.
    const QPainterPath shape = barShape(rect, !geometry.continuesLeft,
                                        !(geometry.continuesRight || geometry.openEnded), 6);
    p.save();
    if (dragged) {
        p.setOpacity(0.72);
    }
    // The hatching is passed as a colour, and nullopt stands for a plain bar.
    paintBarFace(p, shape, rect, look,
                 style.hatched ? std::optional<QColor>(accent) : std::nullopt);
    // A bar too small for the icon stays a bare shape: title and arrow are drawn only together
    // with it.
    if (content.icon) {
        // Intersecting keeps the clip set by paintRow(); replacing it would let a bar cut off at
        // the left write over the label column.
        p.setClipRect(rect, Qt::IntersectClip);
        qreal x = rect.left() + 6;
        // The arrow takes 12 and a gap of 4. In a bar from 0 to 120 with an arrow, the text runs
        // from 24, after icon and gap, to 98.
        const qreal right = rect.right() - 6 - (content.arrow ? 12 + 4 : 0);
        const qreal dpr = p.device()->devicePixelRatioF();
        // Rounded to a whole unit, since a pixmap placed at half a pixel looks blurred: a centre
        // at 20 gives 13.5 and so 14.
        p.drawPixmap(QPointF(x, std::round(rect.center().y() - 6.5)),
                     glyph(eventStyleGlyph(style.key), foreground, 13, false, dpr));
        x += 13 + 5;
        // In a narrow bar icon and arrow can use up all the room, and the title is then left out.
        if (content.title && right > x) {
            paintBarTexts(p, event, now_, x, right, rect.center().y(), content.timeLine, foreground,
                          texts);
        }
        if (content.arrow) {
            p.drawPixmap(QPointF(rect.right() - 6 - 12, std::round(rect.center().y() - 6)),
                         glyph(Glyph::arrowRight, withAlpha(foreground, 0.6), 12, false, dpr));
        }
    }
    p.restore();
}

}  // namespace welmora::fleet
