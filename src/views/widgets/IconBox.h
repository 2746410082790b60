#pragma once

#include "views/theme/Icons.h"

#include <QColor>
#include <QWidget>

namespace welmora::views {

// A rounded square with a border and one icon centred in it: the icon tile of
// section headers and empty states.
class IconBox : public QWidget {
public:
    IconBox(icons::Glyph glyph, int size, int radius, int iconSize, QColor fill,
            QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    icons::Glyph glyph_;
    int radius_;
    int iconSize_;
    QColor fill_;
};

}  // namespace welmora::views
