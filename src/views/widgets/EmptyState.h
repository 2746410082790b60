#pragma once

#include "views/theme/Icons.h"

#include <QWidget>

class QLabel;

namespace welmora::views {

// What a list shows when it has nothing: an icon in a rounded box, a title,
// a muted message and an optional action, centred and at most 420 wide.
class EmptyState : public QWidget {
    Q_OBJECT

public:
    EmptyState(icons::Glyph glyph, const QString& title, const QString& message,
               QWidget* action = nullptr, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }

private:
    QLabel* title_;
    QLabel* message_;
};

}  // namespace welmora::views
