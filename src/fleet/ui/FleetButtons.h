#pragma once

#include <QString>

#include <functional>

class QPushButton;
class QToolButton;
class QWidget;

namespace welmora::fleet {

// The buttons of the fleet screens, each with its variant and the pointing hand.

QPushButton* filledButton(const QString& text, const QString& objectName,
                          std::function<void()> onClick, QWidget* parent = nullptr);
QPushButton* textButton(const QString& text, const QString& objectName,
                        std::function<void()> onClick, QWidget* parent = nullptr);
// The round back arrow of a pushed screen ("Wstecz").
QToolButton* backButton(QWidget* parent);

}  // namespace welmora::fleet
