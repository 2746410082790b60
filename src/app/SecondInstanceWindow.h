#pragma once

#include <QWidget>

namespace welmora::app {

// The small window of a start that found the program already running on the
// same support folder: it says so, and closing it ends this start.
class SecondInstanceWindow : public QWidget {
public:
    static QString message();

    explicit SecondInstanceWindow(QWidget* parent = nullptr);
};

}  // namespace welmora::app
