#pragma once

#include <QLayout>

#include <vector>

namespace welmora::views {

// Lays its items out in rows from left to right and starts a new row when the
// next item would not fit: chips, photo tiles, schema columns. Items keep
// their size hints; the height follows the width.
class WrapLayout : public QLayout {
public:
    explicit WrapLayout(QWidget* parent = nullptr, int horizontalGap = 8, int verticalGap = 8);
    ~WrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

    // Removes every item; their widgets are hidden and deleted later.
    void clear();

private:
    int arrange(const QRect& rect, bool apply) const;

    std::vector<QLayoutItem*> items_;
    int hGap_;
    int vGap_;
};

}  // namespace welmora::views
