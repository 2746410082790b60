/*
 * Collects items in order, spreads them over pages and paints one page at a time. Adding an item
 * or gap only records it and marks the page layout as stale; pageCount and paintPage run paginate,
 * which then stores a vertical position for each placed item. Boxes are stored separately and
 * remember their first and last item, from which the padding and the frames are derived. Paint
 * callbacks run in paintPage, once the position is known.
 */
#include "protocols/core/pdf/PdfFlow.h"

#include "protocols/core/pdf/PdfCanvas.h"

#include <QPainter>

#include <algorithm>
#include <map>

namespace welmora::protocols::pdf {

void PdfFlow::add(double height, Painter paint, double inset)
{
    items_.push_back(Item{height, std::move(paint), inset, false, false, openBox_});
    if (openBox_ >= 0) {
        // Only real items set the ends of a box, so a gap at its edge neither opens nor closes it,
        // and a box without items draws no frame.
        Box& box = boxes_[static_cast<size_t>(openBox_)];
        if (box.first < 0) {
            box.first = static_cast<int>(items_.size()) - 1;
        }
        box.last = static_cast<int>(items_.size()) - 1;
    }
    paginated_ = false;
}

void PdfFlow::addGap(double height)
{
    items_.push_back(Item{height, {}, 0, true, false, openBox_});
    paginated_ = false;
}

void PdfFlow::keepWithNext()
{
    // Gaps are skipped, so the call works before or after addGap. With no item in the flow it does
    // nothing.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (!it->gap) {
            it->keepWithNext = true;
            return;
        }
    }
}

void PdfFlow::beginBox(const BoxStyle& style)
{
    boxes_.push_back(Box{style, -1, -1});
    openBox_ = static_cast<int>(boxes_.size()) - 1;
}

void PdfFlow::endBox()
{
    openBox_ = -1;
}

double PdfFlow::boxPad(int box) const
{
    if (box < 0) {
        return 0;
    }
    const BoxStyle& style = boxes_[static_cast<size_t>(box)].style;
    return style.padding + style.frameWidth;
}

double PdfFlow::currentWidth(double inset) const
{
    // Measured against the first page, so a height derived from it holds on later pages only if
    // areaOf gives them the same width.
    return areaOf_(0).width - 2 * (boxPad(openBox_) + inset);
}

QRectF PdfFlow::itemRect(const PageArea& area, const Item& item, double y) const
{
    const double inset = boxPad(item.box) + item.inset;
    return QRectF(area.left + inset, y, area.width - 2 * inset, item.height);
}

double PdfFlow::heightNeeded(int index) const
{
    // The item, the items kept with it and the gaps between them, and room
    // to close the box of the last of them.
    double need = 0;
    int i = index;
    for (; i < static_cast<int>(items_.size()); ++i) {
        const Item& item = items_[static_cast<size_t>(i)];
        // Added before the check, so the item that ends the chain counts too. A kept heading of
        // 12, a gap of 6 and a line of 14 need 32.
        need += item.height;
        if (!item.gap && !item.keepWithNext) {
            break;
        }
    }
    // When the chain runs to the end of the flow, i has passed the last item and is brought back.
    const int last = std::min(i, static_cast<int>(items_.size()) - 1);
    return need + boxPad(items_[static_cast<size_t>(last)].box);
}

void PdfFlow::paginate()
{
    if (paginated_) {
        return;
    }
    pages_.assign(1, {});
    int page = 0;
    PageArea area = areaOf_(0);
    double y = area.top;
    auto newPage = [&] {
        pages_.emplace_back();
        ++page;
        area = areaOf_(page);
        y = area.top;
    };
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const Item& item = items_[static_cast<size_t>(i)];
        if (item.gap) {
            if (!pages_.back().empty()) {
                // A gap never starts a page by itself. Clamping it to the bottom drops the excess,
                // and the next item then moves to a new page.
                y = std::min(y + item.height, area.bottom);
            }
            continue;
        }
        const bool opensBox = item.box >= 0 && boxes_[static_cast<size_t>(item.box)].first == i;
        // The first item of a box also needs the padding above it. With a padding and frame of
        // 10.8, an item of 15 needs 36.6 as the first and 25.8 further on.
        double need = heightNeeded(i) + (opensBox ? boxPad(item.box) : 0);
        // An item too tall for any page is placed on an empty one and runs over, instead of
        // leaving a blank page before it. With y at 780 and the bottom at 800, a need of 25.8
        // starts a new page.
        if (y + need > area.bottom && !pages_.back().empty()) {
            newPage();
        }
        // A box continued on a new page opens again with its padding.
        if (opensBox || (item.box >= 0 && pages_.back().empty())) {
            y += boxPad(item.box);
        }
        pages_.back().push_back(Placement{i, y});
        y += item.height;
        // Closing padding moves y only after the last item, so that what follows the box starts
        // below its frame.
        if (item.box >= 0 && boxes_[static_cast<size_t>(item.box)].last == i) {
            y += boxPad(item.box);
        }
    }
    paginated_ = true;
}

int PdfFlow::pageCount()
{
    paginate();
    return static_cast<int>(pages_.size());
}

void PdfFlow::paintPage(QPainter& painter, int page)
{
    paginate();
    if (page < 0 || page >= static_cast<int>(pages_.size())) {
        return;
    }
    const PageArea area = areaOf_(page);
    const std::vector<Placement>& placements = pages_[static_cast<size_t>(page)];

    // For each box on this page, the top of its highest item and the bottom of its lowest one,
    // without padding.
    std::map<int, std::pair<double, double>> boxExtents;
    for (const Placement& placed : placements) {
        const Item& item = items_[static_cast<size_t>(placed.item)];
        if (item.box < 0) {
            continue;
        }
        auto [it, inserted] = boxExtents.try_emplace(item.box, placed.y, placed.y + item.height);
        if (!inserted) {
            it->second.first = std::min(it->second.first, placed.y);
            it->second.second = std::max(it->second.second, placed.y + item.height);
        }
    }
    for (const auto& [box, extent] : boxExtents) {
        const BoxStyle& style = boxes_[static_cast<size_t>(box)].style;
        const double pad = boxPad(box);
        // The padding is added back around the extent, so a box split over pages gets a closed
        // frame on each. Items from 60.8 to 200 with a pad of 10.8 give a frame from 50 to 210.8.
        frameRect(painter,
                  QRectF(area.left, extent.first - pad, area.width,
                         extent.second - extent.first + 2 * pad),
                  style.frameColor, style.frameWidth);
    }
    // Items are painted after the frames and so lie over them. Gaps have no placement, and an item
    // with an empty painter only takes up space.
    for (const Placement& placed : placements) {
        const Item& item = items_[static_cast<size_t>(placed.item)];
        if (item.paint) {
            item.paint(painter, itemRect(area, item, placed.y));
        }
    }
}

}  // namespace welmora::protocols::pdf
