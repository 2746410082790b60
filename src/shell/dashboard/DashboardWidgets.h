#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QFont;
class QLabel;
class QWidget;

namespace welmora::shell {

// Small pieces the dashboard's panels and tiles share.

// A card holding an ErrorPanel with the message and the error's text, no retry.
QWidget* panelError(const QString& message, const QString& details, int padding = 20);

// A label with a fixed font and colour, plain text.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour,
                   QWidget* parent = nullptr);
// The text colour of a plainLabel; the same colour again costs nothing.
void setPlainLabelColour(QLabel* label, const QColor& colour);

// A tile whose whole area reacts to the pointer when it has an action.
QWidget* tileFrame(QWidget* content, std::function<void()> onTap, QWidget* parent);

}  // namespace welmora::shell
