#pragma once

#include "protocols/core/DamageGeometry.h"
#include "store/records/Records.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace welmora::protocols {

class DamageMarkerPin;

// The drawing of one view of the car with the plate and the pins of its
// markers: grey for those carried from the handover, red for the
// protocol's own, each group in list order on top of the one before.
//
// The widget reaches kPinBleed beyond the drawing's area on every side, so a
// pin on the drawing's edge is never cut off; taps there count as taps on the
// nearest edge. With a fixed drawing size (setDrawingSize) the widget takes
// that size plus the bleed; without one, its height follows its width.
//
// With a tap action the drawing is a Tab stop of its own, before its pins.
// While it has the keyboard focus it shows a cross, which the arrow keys
// move (with Shift in larger steps); Enter or Space there is a tap on it.
class DamageDiagram : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPinBleed = static_cast<int>(kPinSize / 2);

    using TapAction = std::function<void(double x, double y)>;
    using EditAction = std::function<void(const store::DamageMarker& marker)>;

    explicit DamageDiagram(store::DamageView view, QWidget* parent = nullptr);

    store::DamageView view() const { return view_; }
    void setView(store::DamageView view);
    // The protocol's markers and the handover's; only those of this view are drawn.
    void setMarkers(std::vector<store::DamageMarker> markers,
                    std::vector<store::DamageMarker> issueMarkers);
    void setRegistration(const std::optional<QString>& registration);
    // Without a tap action the drawing takes no taps; without an edit action
    // the pins take none.
    void setTapAction(TapAction action);
    void setEditAction(EditAction action);

    // The size of the drawing's area (the widget adds the bleed); an empty
    // size lets the height follow the width.
    void setDrawingSize(QSizeF size);

    // Where the drawing lies in widget coordinates.
    DiagramFit fit() const;
    QRectF drawingRect() const;
    std::optional<QRectF> plateBox() const;
    QList<DamageMarkerPin*> pins() const;
    // Where the cross stands, as a point of the drawing (0 to 1 each way).
    QPointF crossPoint() const { return cross_; }
    // Steps of the arrow keys, without and with Shift, in the same units.
    static constexpr double kCrossStep = 0.02;
    static constexpr double kCrossLargeStep = 0.1;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    // The view's picture, mirrored for the right side; loaded once.
    static const QImage& picture(store::DamageView view);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void rebuildPins();
    void placePins();
    void paintCross(QPainter& p, const DiagramFit& f) const;
    void describe();
    QRectF areaRect() const;

    store::DamageView view_;
    std::vector<store::DamageMarker> markers_;
    std::vector<store::DamageMarker> issueMarkers_;
    std::optional<QString> registration_;
    TapAction tap_;
    EditAction edit_;
    QSizeF drawingSize_;
    bool pressed_ = false;
    QPointF cross_{0.5, 0.5};
    // Pins in drawing order, each with the marker it shows.
    std::vector<std::pair<DamageMarkerPin*, store::DamageMarker>> pins_;
};

}  // namespace welmora::protocols
