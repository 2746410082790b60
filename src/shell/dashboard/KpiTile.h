#pragma once

#include "shell/dashboard/DashboardFigures.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace welmora::shell {

// One month figure: the label in small capitals, the value and an optional trend.
class KpiTile : public QWidget {
    Q_OBJECT

public:
    KpiTile(const QString& label, const QString& value, std::optional<KpiDelta> delta,
            QColor valueColour, std::function<void()> onTap, QWidget* parent = nullptr);
};

}  // namespace welmora::shell
