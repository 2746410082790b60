#pragma once

#include <QWidget>

namespace welmora::app {

// The only window when the program cannot start: the reason, selectable so
// that the user can copy it; with details, the technical text folded under
// "Szczegóły techniczne".
class StartupErrorWindow : public QWidget {
    Q_OBJECT

public:
    explicit StartupErrorWindow(const QString& message, const QString& details = {},
                                QWidget* parent = nullptr);
};

}  // namespace welmora::app
