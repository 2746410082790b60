#pragma once

#include "views/theme/Icons.h"

#include <QWidget>

class QLabel;

namespace welmora::views {

// An icon in its colour and, 12 to its right, a muted text filling the row;
// both keep to the top.
class IconLabel : public QWidget {
    Q_OBJECT

public:
    IconLabel(icons::Glyph glyph, const QColor& iconColor, const QString& text,
              QWidget* parent = nullptr);

    QLabel* textLabel() const { return text_; }

private:
    QLabel* text_;
};

}  // namespace welmora::views
