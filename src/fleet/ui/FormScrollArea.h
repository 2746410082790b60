#pragma once

#include <QScrollArea>

namespace welmora::fleet {

// The scrolling column of a form dialog: as tall as its content asks,
// scrolling only when the window cannot give it that much. While it scrolls,
// its fields keep kScrollBarGap from the scroll bar.
class FormScrollArea : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int kScrollBarGap = 8;

    FormScrollArea(QWidget* column, int width, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace welmora::fleet
