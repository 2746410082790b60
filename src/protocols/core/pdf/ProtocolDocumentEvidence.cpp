// The evidence sections of the protocol document: damage diagrams, the photo
// grid with its integrity warning, and a return's comparison with its handover.
#include "protocols/core/pdf/PdfElements.h"
#include "protocols/core/pdf/PdfFormat.h"
#include "protocols/core/pdf/PdfResources.h"
#include "protocols/core/pdf/PdfText.h"
#include "protocols/core/pdf/PdfVocabulary.h"
#include "protocols/core/pdf/ProtocolDocument.h"

#include <QPainter>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace welmora::protocols::pdf {

using store::DamageKind;
using store::DamageMarker;
using store::DamageView;
using store::Photo;
using store::PhotoAngle;
using store::PhotoIntegrity;

namespace {

// Height of the picture frame alone; captions add to it. photoCell and missingReturnCell both use
// it, so the captions of neighbouring cells start at the same level.
constexpr double kPhotoFrameHeight = 108;
// A row of n cells has n - 1 of these gaps, so widths are worked out as (width - 2 gaps) / 3 or
// (width - 1 gap) / 2.
constexpr double kCellGap = 8;
constexpr double kDiagramGap = 14;

// Outer size of a diagram's frame, without the label below it. diagramCell draws at this size and
// addDiagrams places by it, so both must read it from here.
QSizeF diagramBoxSize(DamageView view)
{
    switch (view) {
    case DamageView::top:
        return {86, 170};
    case DamageView::left:
    case DamageView::right:
        return {200, 61};
    case DamageView::front:
    case DamageView::rear:
        return {110, 79};
    }
    // Reached only for a value outside the five views. A default QSizeF is invalid, with width and
    // height of -1.
    return {};
}

// The top view must stay first: addDiagrams looks only at the front of the list to learn whether
// there is a top view.
constexpr std::array<DamageView, 5> kViewOrder{DamageView::top, DamageView::left, DamageView::right,
                                               DamageView::front, DamageView::rear};

bool hasMarkerOn(const std::vector<DamageMarker>& markers, DamageView view)
{
    return std::any_of(markers.begin(), markers.end(),
                       [view](const DamageMarker& m) { return m.view() == view; });
}

}  // namespace

// ---- Damage diagrams ----

void ProtocolDocument::addDamageSection()
{
    // The handover's markers go in first. addMarkerList depends on this order, because it tells
    // the protocol's own markers by their index.
    std::vector<DamageMarker> all = data_.issueMarkers;
    all.insert(all.end(), data_.markers.begin(), data_.markers.end());
    if (all.empty() || data_.diagramImages.empty()) {
        return;
    }
    std::vector<DamageView> views;
    for (const DamageView view : kViewOrder) {
        // A view needs both a marker and a drawing. A marker whose view has no drawing gets no
        // pin, but still reaches addMarkerList as long as some other view is drawn.
        if (hasMarkerOn(all, view) && data_.diagramImages.count(view) != 0) {
            views.push_back(view);
        }
    }
    // If none of the marked views has a drawing, the whole section is left out, the marker list
    // included.
    if (views.empty()) {
        return;
    }
    // The drawings are decoded before anything is added to the flow, so an exception here leaves
    // no heading without its diagrams.
    const std::map<DamageView, Cell> cells = diagramCells(views);

    flow_.addGap(16);
    addHeading(QStringLiteral("Schemat uszkodzeń"));
    flow_.addGap(6);
    // Without handover markers all pins have the same look and there is nothing to tell apart.
    if (!data_.issueMarkers.empty()) {
        addDiagramLegend();
    }
    addDiagrams(views, cells);
    addMarkerList(all);
}

// Expects views that have an entry in diagramImages; for another one at() throws
// std::out_of_range. addDamageSection filters the views for this reason.
std::map<DamageView, ProtocolDocument::Cell> ProtocolDocument::diagramCells(
    const std::vector<DamageView>& views) const
{
    std::map<DamageView, Cell> cells;
    for (const DamageView view : views) {
        const std::optional<QImage> picture = decodePdfImage(data_.diagramImages.at(view));
        // An unreadable drawing stops the document with an exception, while an unreadable photo
        // only gets a placeholder text in photoCell.
        if (!picture) {
            throw std::runtime_error(
                ("Nie udało się odczytać rysunku pojazdu: " + viewLabel(view)).toStdString());
        }
        cells.emplace(view, diagramCell(view, *picture));
    }
    return cells;
}

// Explains the two looks of pins: a square for the state at the handover, a circle for what was
// marked at the return.
void ProtocolDocument::addDiagramLegend()
{
    const TextStyle legendStyle{8.5, false, colors::muted};
    const TextBox issued = singleLine(QStringLiteral("stan przy wydaniu"), legendStyle, device_);
    const TextBox marked =
        singleLine(QStringLiteral("zaznaczone przy zwrocie"), legendStyle, device_);
    // At least 7, so that the symbols of 7 by 7 fit even beside lower text.
    const double height = std::max(7.0, issued.height());
    // Everything is captured by value, so the painter callback does not depend on this method's
    // locals still existing.
    flow_.add(height, [=](QPainter& painter, const QRectF& rect) {
        const double middle = rect.top() + height / 2;
        double x = rect.left();
        fillRect(painter, QRectF(x, middle - 3.5, 7, 7), colors::issueMarker);
        x += 7 + 4;
        issued.draw(painter, QPointF(x, middle - issued.height() / 2));
        x += issued.naturalWidth() + 16;
        // Saving and restoring keeps the pen and brush set for the circle from leaking into what
        // is painted next.
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors::warning);
        painter.drawEllipse(QRectF(x, middle - 3.5, 7, 7));
        painter.restore();
        x += 7 + 4;
        marked.draw(painter, QPointF(x, middle - marked.height() / 2));
    });
    flow_.keepWithNext();
    flow_.addGap(8);
}

void ProtocolDocument::addDiagrams(const std::vector<DamageView>& views,
                                   const std::map<DamageView, Cell>& cells)
{
    // The top view on the left, the others in a column beside it, two to a row.
    const bool withTop = views.front() == DamageView::top;
    // With the top view and others beside it the column starts at 86 + 14 = 100; with the top view
    // alone the gap is dropped, and without it the column starts at 0.
    const double columnLeft =
        withTop ? diagramBoxSize(DamageView::top).width() + (views.size() > 1 ? kDiagramGap : 0)
                : 0;
    std::vector<std::pair<QPointF, DamageView>> placed;
    if (withTop) {
        placed.emplace_back(QPointF(0, 0), DamageView::top);
    }
    double columnHeight = 0;
    std::vector<DamageView> others(views.begin() + (withTop ? 1 : 0), views.end());
    // With all five views, left stands at x = 100 and right at 100 + 200 + 14 = 314; in the next
    // row front is at 100 and rear at 100 + 110 + 14 = 224. A missing view moves the later ones
    // up, so left and front may share a row.
    for (size_t i = 0; i < others.size(); i += 2) {
        double x = columnLeft;
        double rowHeight = 0;
        for (size_t j = i; j < std::min(i + 2, others.size()); ++j) {
            placed.emplace_back(QPointF(x, columnHeight), others[j]);
            x += diagramBoxSize(others[j]).width() + kDiagramGap;
            rowHeight = std::max(rowHeight, cells.at(others[j]).height);
        }
        // The 8 is added below the last row too, so the column's height ends with that space.
        columnHeight += rowHeight + 8;
    }
    // All diagrams form one flow item, as high as the taller of the two sides. With the top view
    // alone columnHeight is 0 and the top cell decides.
    const double height = std::max(withTop ? cells.at(DamageView::top).height : 0.0, columnHeight);
    // The offsets are relative to the item's corner, so the group can be painted wherever the flow
    // puts it.
    flow_.add(height, [placed, cells](QPainter& painter, const QRectF& rect) {
        for (const auto& [offset, view] : placed) {
            cells.at(view).paint(painter, rect.topLeft() + offset);
        }
    });
}

// Takes the handover's markers first and the protocol's own after them, as addDamageSection joins
// them. Prints one line explaining the kinds in use, then a line for each marker worth listing.
void ProtocolDocument::addMarkerList(const std::vector<DamageMarker>& all)
{
    flow_.addGap(4);
    // The set names each kind once however many markers have it, and orders the legend by kind,
    // not by marker.
    std::set<DamageKind> kinds;
    for (const DamageMarker& marker : all) {
        kinds.insert(marker.kind());
    }
    QStringList legend;
    for (const DamageKind kind : kinds) {
        legend.append(kindLegendLabel(kind));
    }
    addParagraph(legend.join(QStringLiteral("   ·   ")), TextStyle{8, false, colors::muted});
    // On a return every marker of its own is listed, marked new as on the
    // diagram; other markers only with a note.
    const bool isReturn = data_.protocol.kind() == store::ProtocolKind::return_;
    // With 2 handover markers and 3 of the return's own, indexes 2 to 4 are the own ones. These
    // are all listed on a return, while 0 and 1 appear only if they have a note.
    const size_t firstOwn = data_.issueMarkers.size();
    const auto listed = [&](size_t i) {
        const DamageMarker& m = all[i];
        return (isReturn && i >= firstOwn) || (m.note() && !m.note()->isEmpty());
    };
    bool anyListed = false;
    // Looks ahead for one marker to list, so that no gap is added when there are none.
    for (size_t i = 0; i < all.size() && !anyListed; ++i) {
        anyListed = listed(i);
    }
    if (!anyListed) {
        return;
    }
    flow_.addGap(4);
    for (size_t i = 0; i < all.size(); ++i) {
        if (!listed(i)) {
            continue;
        }
        const DamageMarker& marker = all[i];
        // On a handover protocol isReturn is false, so no line is marked as new or coloured as a
        // warning.
        const bool isNew = isReturn && i >= firstOwn;
        QString line = kindLetter(marker.kind()) + QStringLiteral(" · ") + viewLabel(marker.view());
        if (isNew) {
            line += QStringLiteral(" · nowe");
        }
        if (marker.note() && !marker.note()->isEmpty()) {
            line += QStringLiteral(" — ") + limitPdfLongText(*marker.note());
        }
        addParagraph(line, TextStyle{8.5, false, isNew ? colors::warning : colors::text}, 1.5);
    }
}

// Measures the label and collects the markers now, and leaves the drawing to a callback that works
// from the corner it is given. The caller can therefore plan the layout by height before anything
// is painted.
ProtocolDocument::Cell ProtocolDocument::diagramCell(DamageView view, const QImage& picture) const
{
    const QSizeF box = diagramBoxSize(view);
    const TextBox label = singleLine(viewLabel(view), TextStyle{8, false, colors::muted}, device_);
    std::vector<DamageMarker> issueOnView;
    std::copy_if(data_.issueMarkers.begin(), data_.issueMarkers.end(),
                 std::back_inserter(issueOnView),
                 [view](const DamageMarker& m) { return m.view() == view; });
    std::vector<DamageMarker> onView;
    std::copy_if(data_.markers.begin(), data_.markers.end(), std::back_inserter(onView),
                 [view](const DamageMarker& m) { return m.view() == view; });
    const QString plateText = data_.vehicle.registrationNumber().trimmed();
    std::optional<PlateBadge> plate;
    // A view without a plate area gets no badge, and neither does a registration number made only
    // of spaces.
    if (!viewPlateBox(view).isEmpty() && !plateText.isEmpty()) {
        plate.emplace(data_.vehicle.registrationNumber(), device_);
    }
    // A local copy of the pointer keeps the callback from capturing this. The device itself must
    // still exist when the cell is painted.
    QPaintDevice* device = device_;
    Cell cell;
    cell.height = box.height() + 3 + label.height();
    cell.paint = [=](QPainter& painter, QPointF at) {
        const QRectF frame(at, box);
        frameRect(painter, frame, colors::rule, 0.6, 3);
        const QRectF area = frame.adjusted(4, 4, -4, -4);
        // The drawing's own proportions decide where pins and the plate go,
        // as on the screen.
        const QRectF drawing = fittedRect(QSizeF(viewAspectRatio(view), 1), area);
        // The clip set next keeps the picture, the plate and the pins inside the frame's inner
        // area; this save lets it be lifted for the label.
        painter.save();
        painter.setClipRect(area);
        // If the picture's proportions differ from the view's aspect ratio, it is fitted inside
        // the drawing rectangle, while pins and plate still follow that rectangle.
        const QRectF pictureRect = fittedRect(QSizeF(picture.size()), drawing);
        // The right side is painted as a mirror image. Moving the origin to the picture's centre
        // first keeps the rectangle in place: a point 10 right of the centre lands 10 left of it.
        // The inner restore ends the mirroring before the plate and pins, whose letters would
        // otherwise be reversed.
        if (view == DamageView::right) {
            painter.save();
            painter.translate(pictureRect.center());
            painter.scale(-1, 1);
            painter.translate(-pictureRect.center());
            painter.drawImage(pictureRect, picture);
            painter.restore();
        } else {
            painter.drawImage(pictureRect, picture);
        }
        if (plate) {
            // The plate box is given in shares of the drawing: a left of 0.4 on a drawing 100 wide
            // puts the plate's edge 40 from its left side.
            const QRectF fraction = viewPlateBox(view);
            plate->drawFitted(painter, QRectF(drawing.left() + fraction.left() * drawing.width(),
                                              drawing.top() + fraction.top() * drawing.height(),
                                              fraction.width() * drawing.width(),
                                              fraction.height() * drawing.height()));
        }
        // Marker coordinates are shares too, counted from the top left corner, so 0.5 and 0.5 is
        // the centre at whatever size the drawing has.
        auto pinAt = [&drawing](const DamageMarker& m) {
            return QPointF(drawing.left() + m.x() * drawing.width(),
                           drawing.top() + m.y() * drawing.height());
        };
        // Handover pins are painted first, so where pins overlap the protocol's own ones lie on
        // top.
        for (const DamageMarker& marker : issueOnView) {
            drawPin(painter, pinAt(marker), kindLetter(marker.kind()), true, device);
        }
        for (const DamageMarker& marker : onView) {
            drawPin(painter, pinAt(marker), kindLetter(marker.kind()), false, device);
        }
        // Must come before the label, which lies below the clipped area and would not show.
        painter.restore();
        label.draw(painter, at + QPointF(0, box.height() + 3));
    };
    return cell;
}

// ---- Photos ----

QSizeF ProtocolDocument::largestPhotoFrame(const ProtocolPdfData& data, QSizeF pageSize)
{
    // Handover photos mean a comparison in two columns, otherwise the grid has three. For a body
    // of 500 that gives (500 - 8) / 2 = 246 or (500 - 16) / 3, about 161. The divisions repeat
    // those in addComparison and addPhotoGrid and must change with them.
    const double body = pageSize.width() - kMarginLeft - kMarginRight;
    const double cell =
        data.issuePhotos.empty() ? (body - 2 * kCellGap) / 3 : (body - kCellGap) / 2;
    return {cell, kPhotoFrameHeight};
}

// A given caption replaces the usual one of number and angle, so callers that pass a caption can
// pass 0 as the number. All texts are laid out here, because the cell's height depends on how many
// lines they take.
ProtocolDocument::Cell ProtocolDocument::photoCell(const Photo& photo, int number,
                                                   PhotoIntegrity integrity,
                                                   const std::optional<QString>& caption,
                                                   double width) const
{
    // A photo without an entry is handled like one that has no image, so it gets a placeholder and
    // does not stop the document.
    const auto found = photos_.find(photo.id());
    const PreparedPhoto prepared = found == photos_.end() ? PreparedPhoto{} : found->second;
    std::optional<TextBox> placeholder;
    // Tells a file that is there but gives no picture from one that is missing. The width leaves 4
    // on each side, matching the offset used when it is drawn.
    if (!prepared.image) {
        placeholder.emplace(
            prepared.fileExists ? QStringLiteral("Zdjęcie uszkodzone — nie można go wyświetlić")
                                : QStringLiteral("Brak pliku zdjęcia"),
            TextStyle{8, false, colors::muted, 0, Qt::AlignHCenter}, width - 8, device_);
    }
    std::vector<TextBox> lines;
    lines.emplace_back(caption.value_or(QString::number(number) + QStringLiteral(". ") +
                                        angleLabel(photo.angle())),
                       TextStyle{7.5, false, colors::text}, width, device_);
    lines.emplace_back(localText(photo.appTimestamp(), QStringLiteral("dd.MM.yyyy HH:mm")),
                       TextStyle{6.5, false, colors::muted}, width, device_);
    if (photo.source() == store::PhotoSource::imported) {
        lines.emplace_back(QStringLiteral("ZAIMPORTOWANE Z PLIKU (nie zrobione aparatem)"),
                           TextStyle{6.5, false, colors::importedNote}, width, device_);
    }
    // Only a changed file gets this line; other integrity results add nothing to the cell.
    if (integrity == PhotoIntegrity::changed) {
        lines.emplace_back(QStringLiteral("SUMA KONTROLNA NIEZGODNA — plik zmieniony od importu"),
                           TextStyle{6.5, false, colors::warning}, width, device_);
    }
    Cell cell;
    cell.height = kPhotoFrameHeight + 2;
    for (const TextBox& line : lines) {
        cell.height += line.height();
    }
    const std::optional<QImage> image = prepared.image;
    cell.paint = [=](QPainter& painter, QPointF at) {
        const QRectF frame(at, QSizeF(width, kPhotoFrameHeight));
        // The placeholder exists exactly when there is no image, so the other branch may
        // dereference it without a check.
        if (image) {
            painter.save();
            // The picture is scaled to cover the frame and can reach past it; the clip cuts off
            // the excess.
            painter.setClipRect(frame);
            painter.drawImage(coveringRect(QSizeF(image->size()), frame), *image);
            painter.restore();
        } else {
            placeholder->draw(
                painter, QPointF(frame.left() + 4, frame.center().y() - placeholder->height() / 2));
        }
        // Drawn after the picture and outside the clip, so the line lies on top and keeps its full
        // thickness.
        frameRect(painter, frame, colors::rule, 0.8);
        QPointF line = at + QPointF(0, kPhotoFrameHeight + 2);
        for (const TextBox& text : lines) {
            text.draw(painter, line);
            line.ry() += text.height();
        }
    };
    return cell;
}

// Each row of three is one flow item. Without withIntegrity the photos are passed as ok, so no
// checksum line appears under them.
void ProtocolDocument::addPhotoGrid(const std::vector<Photo>& photos, bool withIntegrity)
{
    const double cellWidth = (width() - 2 * kCellGap) / 3;
    // Seven photos give rows starting at 0, 3 and 6; the last holds one photo, still a third of
    // the width.
    for (size_t first = 0; first < photos.size(); first += 3) {
        std::vector<Cell> row;
        double height = 0;
        for (size_t i = first; i < std::min(first + 3, photos.size()); ++i) {
            const PhotoIntegrity integrity =
                withIntegrity ? data_.photoIntegrity.of(photos[i].id()) : PhotoIntegrity::ok;
            // The number counts through the whole grid, not the row: index 4 is captioned 5.
            row.push_back(
                photoCell(photos[i], static_cast<int>(i) + 1, integrity, std::nullopt, cellWidth));
            // Cells differ in height when one has an import or checksum line, so the tallest sets
            // the row.
            height = std::max(height, row.back().height);
        }
        flow_.add(height, [row, cellWidth](QPainter& painter, const QRectF& rect) {
            for (size_t i = 0; i < row.size(); ++i) {
                row[i].paint(
                    painter,
                    rect.topLeft() + QPointF(static_cast<double>(i) * (cellWidth + kCellGap), 0));
            }
        });
        flow_.addGap(8);
    }
}

// The summary should come without a full stop, since the text that follows it starts with one.
void ProtocolDocument::addIntegrityWarning(const QString& summary)
{
    const double inner = width() - 12;
    const TextBox title(QStringLiteral("UWAGA: dokumentacja fotograficzna nie jest kompletna"),
                        TextStyle{8.5, true, colors::warning}, inner, device_);
    const TextBox text(
        summary + QStringLiteral(". Przy zamykaniu protokołu każde zdjęcie dostało sumę kontrolną. "
                                 "Zdjęcie oznaczone jako zmienione nie jest już tym plikiem, pod "
                                 "którym złożono podpis, i nie powinno być traktowane jako dowód."),
        TextStyle{8, false, colors::text}, inner, device_);
    // Has to agree with the offsets in the callback: 6 above, 2 between and 6 below. A title of 12
    // and a text of 40 make 66.
    const double height = 6 + title.height() + 2 + text.height() + 6;
    flow_.add(height, [=](QPainter& painter, const QRectF& rect) {
        frameRect(painter, rect, colors::warning, 0.8, 3);
        title.draw(painter, rect.topLeft() + QPointF(6, 6));
        text.draw(painter, rect.topLeft() + QPointF(6, 6 + title.height() + 2));
    });
}

// Stands in for a return photo that was not taken. It has the frame height and caption offset of
// photoCell, so it lines up with the handover photo beside it.
ProtocolDocument::Cell ProtocolDocument::missingReturnCell(const QString& caption,
                                                           double width) const
{
    const TextBox notice(QStringLiteral("Nie sfotografowano ponownie"),
                         TextStyle{7.5, false, colors::muted, 0, Qt::AlignHCenter}, width - 8,
                         device_);
    const TextBox label(caption, TextStyle{7.5, false, colors::text}, width, device_);
    Cell cell;
    cell.height = kPhotoFrameHeight + 2 + label.height();
    cell.paint = [=](QPainter& painter, QPointF at) {
        const QRectF frame(at, QSizeF(width, kPhotoFrameHeight));
        fillRect(painter, frame, colors::placeholderFill);
        frameRect(painter, frame, colors::rule, 0.8);
        notice.draw(painter, QPointF(frame.left() + 4, frame.center().y() - notice.height() / 2));
        label.draw(painter, at + QPointF(0, kPhotoFrameHeight + 2));
    };
    return cell;
}

// Pairs the first handover photo of each recommended angle with the first return photo of that
// angle, then shows the remaining handover photos in a grid. Return photos that find no pair are
// not drawn here.
void ProtocolDocument::addComparison()
{
    auto firstByAngle = [](const std::vector<Photo>& photos) {
        std::map<PhotoAngle, const Photo*> first;
        for (const Photo& photo : photos) {
            // try_emplace keeps the first photo of an angle and ignores later ones. The map holds
            // pointers into the vectors of data_, which must not change while it is in use.
            first.try_emplace(photo.angle(), &photo);
        }
        return first;
    };
    const auto issueFirst = firstByAngle(data_.issuePhotos);
    const auto returnFirst = firstByAngle(data_.photos);
    const double half = (width() - kCellGap) / 2;
    std::set<QString> shown;
    for (const PhotoAngle angle : recommendedPhotoAngles()) {
        const auto issue = issueFirst.find(angle);
        // The handover leads: an angle it lacks is skipped even if the return has a photo of it.
        if (issue == issueFirst.end()) {
            continue;
        }
        // Remembers the photo, not the angle. With two handover photos of one angle the first is
        // paired and the second goes to the grid below.
        shown.insert(issue->second->id());
        const QString label = angleLabel(angle);
        const Cell left = photoCell(*issue->second, 0, PhotoIntegrity::ok,
                                    QStringLiteral("Wydanie — ") + label, half);
        const auto back = returnFirst.find(angle);
        // The return photo carries its own integrity result, while the handover photo on the left
        // is passed as ok.
        const Cell right =
            back == returnFirst.end()
                ? missingReturnCell(QStringLiteral("Zwrot — ") + label, half)
                : photoCell(*back->second, 0, data_.photoIntegrity.of(back->second->id()),
                            QStringLiteral("Zwrot — ") + label, half);
        // Both halves are one item, so a pair is placed as a whole and takes the height of its
        // taller side.
        flow_.add(std::max(left.height, right.height),
                  [left, right, half](QPainter& painter, const QRectF& rect) {
                      left.paint(painter, rect.topLeft());
                      right.paint(painter, rect.topLeft() + QPointF(half + kCellGap, 0));
                  });
        flow_.addGap(8);
    }
    std::vector<Photo> rest;
    // Collects further photos of an angle already shown and photos whose angle is not a
    // recommended one. addPhotoGrid numbers them from 1 again.
    std::copy_if(data_.issuePhotos.begin(), data_.issuePhotos.end(), std::back_inserter(rest),
                 [&shown](const Photo& photo) { return shown.count(photo.id()) == 0; });
    if (!rest.empty()) {
        flow_.addGap(4);
        addPhotoGrid(rest, false);
    }
}

}  // namespace welmora::protocols::pdf
