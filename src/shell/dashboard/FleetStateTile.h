#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;

namespace welmora::views {
class ElidedLabel;
}

namespace welmora::shell {

// One figure of the fleet strip: label, a large value and a caption.
class FleetStateTile : public QWidget {
    Q_OBJECT

public:
    FleetStateTile(const QString& value, const QString& label, const QString& caption,
                   QColor valueColour, std::function<void()> onTap, QWidget* parent = nullptr);

    // Another value and caption in the same widgets.
    void setFigure(const QString& value, const QString& caption, QColor valueColour);

private:
    QLabel* value_;
    views::ElidedLabel* caption_;
};

}  // namespace welmora::shell
