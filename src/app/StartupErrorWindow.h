#pragma once

#include <QWidget>

namespace welmora::app {

// The only window when the program cannot start: the reason, selectable so
// that the user can copy it, and nothing to click.
class StartupErrorWindow : public QWidget {
    Q_OBJECT

public:
    explicit StartupErrorWindow(const QString& message, QWidget* parent = nullptr);
};

}  // namespace welmora::app
