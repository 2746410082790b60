#pragma once

#include "protocols/ui/PickerItem.h"

#include <QWidget>

class QHBoxLayout;

namespace welmora::views {
class ElidedLabel;
}

namespace welmora::protocols {

// A dense row of a picker's options: the plate and the subtitle of a vehicle
// (or "Marka i model nieuzupełnione"), else an avatar of the label, the label
// and the subtitle. It never takes the focus, so the search field keeps it
// while the user clicks. It lives as long as its item stays among the
// options and takes the item's new texts in place.
class PickerOptionRow : public QWidget {
    Q_OBJECT

public:
    explicit PickerOptionRow(const PickerItem& item, QWidget* parent = nullptr);

    const PickerItem& item() const { return item_; }
    // Whether the row leads with a plate; a row keeps the look it was made with.
    bool showsPlate() const { return plate_; }
    // The new texts of the same item (or of one with the same look).
    void setItem(const PickerItem& item);
    void setHighlighted(bool on);

signals:
    // Clicked; told once the click is done with the row.
    void picked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* makeLeading() const;
    void showTexts();

    PickerItem item_;
    bool plate_;
    QHBoxLayout* row_;
    QWidget* leading_;
    views::ElidedLabel* text_;
    views::ElidedLabel* subtitle_ = nullptr;
    bool highlighted_ = false;
};

}  // namespace welmora::protocols
