#pragma once

#include <QFont>
#include <QPalette>
#include <QString>
#include <QVariant>

class QApplication;
class QFrame;
class QLabel;
class QWidget;

namespace welmora::views {

// Sets up the one dark theme on the application: the Fusion style (with the
// tool-tip delay of the theme), the palette, the stylesheet and the default
// font, in the family of `theme::uiFamily()` (views/theme/UiFont.h), with
// the focus rings that follow the keyboard (FocusRing.h) and Enter on a
// focused button (EnterPresses.h). Used by the main window and by the
// start-up error window alike; it changes no locale.
void buildAppTheme(QApplication& app);

namespace theme {

// Text styles of the theme. Sizes are logical pixels and may be fractional.
enum class TextRole {
    displaySmall,   // 26, bold, letter spacing -0.4
    headlineSmall,  // 20, bold, letter spacing -0.2 (page titles)
    titleLarge,     // 17, semi-bold
    titleMedium,    // 14.5, semi-bold
    bodyLarge,      // 14.5
    bodyMedium,     // 13.5 (the application's default font)
    bodySmall,      // 12.5, secondary colour
    labelLarge,     // 13, semi-bold
    labelSmall,     // 11, bold, muted colour, letter spacing 0.7
    dialogTitle,    // 20, extra-bold, letter spacing -0.5
    dialogBody,     // 14.5, secondary colour
};

QFont font(TextRole role);
// The colour a text of this role is shown in.
QColor textColor(TextRole role);
// The stylesheet tone ("", "secondary" or "muted") that gives a label that colour.
const char* toneFor(TextRole role);

// A font of `px` logical pixels (fractional allowed) with the given weight
// and absolute letter spacing in pixels.
QFont fontPx(qreal px, int weight = QFont::Normal, qreal letterSpacing = 0);

// A label in a text style; always plain text, so data is never read as markup.
QLabel* makeLabel(const QString& text, TextRole role, QWidget* parent = nullptr);

// Sets a dynamic property that the stylesheet keys on and applies it at once.
// Properties: variant = filled | outlined | text | tonal | icon (buttons),
// tone = secondary | muted | accent | error (labels), error = true (inputs).
void setStyleProperty(QWidget* widget, const char* name, const QVariant& value);
inline void setVariant(QWidget* widget, const char* variant)
{
    setStyleProperty(widget, "variant", QString::fromLatin1(variant));
}
inline void setTone(QWidget* widget, const char* tone)
{
    setStyleProperty(widget, "tone", QString::fromLatin1(tone));
}

// A 1 px divider line in the border colour.
QFrame* makeDivider(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);

QPalette palette();
QString styleSheet();

// `color` with its opacity set to `alpha` (0 to 1): for painting.
QColor withAlpha(QColor color, qreal alpha);
// The stylesheet form of `color` at opacity `alpha` (0 to 1): "rgba(r, g, b, 0-255)".
QString rgba(const QColor& color, qreal alpha);

// Corner radii and the like shared by widgets that paint themselves.
inline constexpr qreal cardRadius = 6;
inline constexpr qreal dialogRadius = 10;
inline constexpr int tooltipDelayMs = 500;

}  // namespace theme
}  // namespace welmora::views
