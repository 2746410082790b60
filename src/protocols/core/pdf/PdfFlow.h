#pragma once

#include <QColor>
#include <QRectF>

#include <functional>
#include <vector>

class QPainter;

namespace welmora::protocols::pdf {

// A vertical flow of items over as many pages as it needs. Items are never
// split; text that may continue on the next page is added line by line. A
// gap is dropped where it would start a page or end one.
class PdfFlow {
public:
    using Painter = std::function<void(QPainter&, const QRectF&)>;

    // A frame drawn around the items of a box on every page they reach; its
    // padding is kept above the items continued on a new page and below the
    // last item of a page.
    struct BoxStyle {
        QColor frameColor;
        double frameWidth = 0.8;
        double padding = 10;
    };

    // The body area of one page: left, width, top and bottom in points.
    struct PageArea {
        double left = 0;
        double width = 0;
        double top = 0;
        double bottom = 0;
    };

    struct Placement {
        int item = 0;
        double y = 0;
    };

    explicit PdfFlow(std::function<PageArea(int page)> areaOf) : areaOf_(std::move(areaOf)) {}

    // `inset` narrows the item on both sides (boxes add their padding).
    void add(double height, Painter paint, double inset = 0);
    void addGap(double height);
    // The next item is kept on the same page as the one added before it.
    void keepWithNext();
    // Boxes do not nest.
    void beginBox(const BoxStyle& style);
    void endBox();

    // The content width of an item added now, for measuring.
    double currentWidth(double inset = 0) const;

    int pageCount();
    // Draws the items and frames of one page.
    void paintPage(QPainter& painter, int page);

private:
    struct Item {
        double height = 0;
        Painter paint;
        double inset = 0;
        bool gap = false;
        bool keepWithNext = false;
        int box = -1;
    };
    struct Box {
        BoxStyle style;
        int first = -1;
        int last = -1;
    };

    void paginate();
    double heightNeeded(int index) const;
    double boxPad(int box) const;
    QRectF itemRect(const PageArea& area, const Item& item, double y) const;

    std::function<PageArea(int)> areaOf_;
    std::vector<Item> items_;
    std::vector<Box> boxes_;
    int openBox_ = -1;
    std::vector<std::vector<Placement>> pages_;
    bool paginated_ = false;
};

}  // namespace welmora::protocols::pdf
