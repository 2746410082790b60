/*
 * Checks how WrapLayout breaks items into rows, through the height it reports for a width and the
 * places it gives. The items have fixed size hints, so the expected numbers can be worked out by
 * hand.
 */
#include "views/widgets/WrapLayout.h"

#include <gtest/gtest.h>

#include <QWidget>

using welmora::views::WrapLayout;

namespace {

class Box : public QWidget {
public:
    explicit Box(QSize size) : size_(size) {}
    QSize sizeHint() const override { return size_; }

private:
    QSize size_;
};

}  // namespace

TEST(WrapLayout, ItemsWrapIntoRowsThatFitTheWidth)
{
    QWidget holder;
    auto* wrap = new WrapLayout(&holder, 8, 6);
    for (int i = 0; i < 5; ++i) {
        wrap->addWidget(new Box(QSize(100, 30)));
    }
    struct Case {
        int width;
        int height;  // rows of 30, 6 apart
    };
    // Two boxes need 100 + 8 + 100 = 208, which gives rows of 2, 2 and 1: 3 x 30 + 2 x 6 = 102. At
    // 207 each box has its own row: 5 x 30 + 4 x 6 = 174.
    const Case cases[] = {
        {1000, 30},  // all in one row
        {532, 30},   // 5 x 100 + 4 x 8 exactly
        {531, 66},   // one pixel less: the last one wraps
        {208, 30 * 3 + 12}, {207, 30 * 5 + 24},
        {50, 30 * 5 + 24},  // too narrow for any: one per row, never none
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrap->heightForWidth(c.width), c.height) << c.width;
    }
    holder.resize(208, wrap->heightForWidth(208));
    wrap->activate();
    wrap->setGeometry(QRect(0, 0, 208, wrap->heightForWidth(208)));
    EXPECT_EQ(wrap->itemAt(1)->geometry().topLeft(), QPoint(108, 0));
    EXPECT_EQ(wrap->itemAt(2)->geometry().topLeft(), QPoint(0, 36));
}

TEST(WrapLayout, HiddenItemsTakeNoPlaceAndClearingEmptiesTheLayout)
{
    QWidget holder;
    auto* wrap = new WrapLayout(&holder, 8, 8);
    auto* hidden = new Box(QSize(100, 30));
    wrap->addWidget(new Box(QSize(100, 30)));
    wrap->addWidget(hidden);
    wrap->addWidget(new Box(QSize(100, 30)));
    hidden->hide();
    holder.show();
    // The two visible boxes fill 208 exactly; a place kept for the hidden one would force a second
    // row.
    EXPECT_EQ(wrap->heightForWidth(208), 30);
    wrap->clear();
    EXPECT_EQ(wrap->count(), 0);
    EXPECT_EQ(wrap->heightForWidth(208), 0);
}
