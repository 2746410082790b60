#pragma once

#include <QWidget>

namespace welmora::shell {

// The total of the chart in blue with "razem, N dziś" under it.
class CounterTile : public QWidget {
    Q_OBJECT

public:
    CounterTile(int total, int today, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace welmora::shell
