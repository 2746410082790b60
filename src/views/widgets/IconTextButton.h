#pragma once

#include "views/theme/Icons.h"

#include <QPushButton>

#include <functional>

namespace welmora::views {

// A flat accent button with a 16 px icon and a label on a tinted fill.
// Without an action it is greyed and does nothing.
class IconTextButton : public QPushButton {
    Q_OBJECT

public:
    IconTextButton(icons::Glyph glyph, const QString& label, std::function<void()> action = {},
                   QWidget* parent = nullptr);
};

}  // namespace welmora::views
