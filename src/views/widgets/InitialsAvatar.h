#pragma once

#include <QWidget>

class QPainter;
class QPointF;

namespace welmora::views {

// A circle with the initials of a name; when checked, a green badge with a
// check mark overlaps its lower right edge.
class InitialsAvatar : public QWidget {
    Q_OBJECT

public:
    InitialsAvatar(const QString& name, int size = 40, bool checked = false,
                   QWidget* parent = nullptr);

    QString initials() const { return initials_; }
    void setName(const QString& name);
    bool isChecked() const { return checked_; }
    void setChecked(bool checked);

    QSize sizeHint() const override { return {size_ + 1, size_ + 1}; }

    // The circle with `initials`, `size` across, from `topLeft` (without the badge).
    static void paint(QPainter& painter, const QPointF& topLeft, const QString& initials, int size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString initials_;
    int size_;
    bool checked_;
};

}  // namespace welmora::views
