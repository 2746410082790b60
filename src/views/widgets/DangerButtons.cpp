/*
 * Builds push buttons in the error colours by setting a theme variant and then a stylesheet on the
 * button itself. Both come back without a parent, so the caller owns them until a layout or parent
 * widget takes them.
 */
#include "views/widgets/DangerButtons.h"

#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QPushButton>

namespace welmora::views {
// The application stylesheet gives the shape of each variant; these rules
// only change its colours, and a widget's own rules win over it.
QPushButton* makeDangerTextButton(const QString& text)
{
    namespace c = views::theme::colors;
    auto* button = new QPushButton(text);
    views::theme::setVariant(button, "text");
    button->setCursor(Qt::PointingHandCursor);
    // Keyboard focus gets the same tinted background as hover. The error colour is used at 0.10
    // opacity there.
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; }"
                       "QPushButton:hover, QPushButton:focus { background-color: "
                       "%2; }"
                       "QPushButton:disabled { color: %3; }")
            .arg(c::error.name(), views::theme::rgba(c::error, 0.10), c::textMuted.name()));
    return button;
}

QPushButton* makeDangerFilledButton(const QString& text)
{
    namespace c = views::theme::colors;
    auto* button = new QPushButton(text);
    views::theme::setVariant(button, "filled");
    button->setCursor(Qt::PointingHandCursor);
    // The order of the states matters: a button under the mouse is both hovered and pressed during
    // a click, and of equally specific rules the later one wins. Hover is 10% lighter than the
    // fill, pressed is darker by a factor of 1.15.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: %2; }"
                       "QPushButton:hover { background-color: %3; }"
                       "QPushButton:pressed { background-color: %4; }"
                       "QPushButton:disabled { background-color: %5; color: %6; }")
            .arg(c::errorFill.name(), c::onAccent.name(), c::errorFill.lighter(110).name(),
                 c::errorFill.darker(115).name(), c::border.name(), c::textMuted.name()));
    return button;
}

}  // namespace welmora::views
