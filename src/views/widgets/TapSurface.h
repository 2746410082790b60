#pragma once

#include <QWidget>

#include <functional>

namespace welmora::views {

// Whether the key opens or presses what has the focus: Enter, Return, Space
// or Select, as a click would.
bool isActivationKey(int key);

// What every clickable surface of the screens shares: the pointing hand,
// hover tracking, a place in the Tab order (a click does not take the focus),
// and the tap itself on a left click released over it, Enter or Space.
// Focused means focused by the keyboard (views/theme/FocusRing.h); a subclass
// shows hover and focus as it likes in stateChanged().
class TapSurface : public QWidget {
    Q_OBJECT

public:
    explicit TapSurface(std::function<void()> onTap, QWidget* parent = nullptr);

    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
    bool isHovered() const { return hovered_; }
    bool isFocused() const { return focused_; }
    // What a click, Enter or Space does (a screen reader's press, too).
    void tap() { activate(); }

signals:
    void tapped();

protected:
    // Hovered or focused changed.
    virtual void stateChanged() {}

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void activate();

    std::function<void()> onTap_;
    bool hovered_ = false;
    bool focused_ = false;
    bool pressed_ = false;
};

}  // namespace welmora::views
