#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

namespace welmora::shell {

// One figure of the fleet strip: label, a large value and a caption.
class FleetStateTile : public QWidget {
    Q_OBJECT

public:
    FleetStateTile(const QString& value, const QString& label, const QString& caption,
                   QColor valueColour, std::function<void()> onTap, QWidget* parent = nullptr);
};

}  // namespace welmora::shell
