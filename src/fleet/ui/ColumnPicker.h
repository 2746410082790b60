#pragma once

#include <QComboBox>

class QStyleOptionComboBox;

namespace welmora::fleet {

// A picker as wide as the form's column, whatever the length of its items (a
// busy car's line names what it is busy with): the chosen item is shortened
// with an ellipsis, whole in the tooltip and in the open list.
class ColumnPicker : public QComboBox {
public:
    explicit ColumnPicker(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;

private:
    QString shownText(const QStyleOptionComboBox& option) const;
};

}  // namespace welmora::fleet
