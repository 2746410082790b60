#pragma once

#include "shell/dashboard/DashboardFigures.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace welmora::shell {

// A level, rising or falling mark whose tooltip is the delta text.
class TrendChip : public QWidget {
    Q_OBJECT

public:
    TrendChip(const QString& deltaText, Trend trend, QWidget* parent = nullptr);
    Trend trend() const { return trend_; }
    QColor colour() const;

private:
    Trend trend_;
};

}  // namespace welmora::shell
