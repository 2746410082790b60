/*
 * Dresses a push button with an icon and ties its click to a callback, all in the constructor.
 */
#include "views/widgets/IconTextButton.h"

#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

namespace welmora::views {

IconTextButton::IconTextButton(icons::Glyph glyph, const QString& label,
                               std::function<void()> action, QWidget* parent)
    : QPushButton(label, parent)
{
    setObjectName(QStringLiteral("iconTextButton"));
    theme::setVariant(this, "tonal");
    setIcon(icons::icon(glyph, theme::colors::accent, 16));
    setIconSize(QSize(16, 16));
    setCursor(Qt::PointingHandCursor);
    // An empty std::function is false here, and calling one would throw. Read this before the
    // lambda below moves the callback out.
    setEnabled(static_cast<bool>(action));
    if (action) {
        connect(this, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    }
}

}  // namespace welmora::views
