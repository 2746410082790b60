#pragma once

#include "views/navigation/Navigator.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QPushButton;

namespace welmora::views {

// One open route of a Navigator: a full page, or an overlay made of a scrim
// and a card.
class Route : public QWidget {
public:
    Route(Navigator* navigator, Navigator::Kind kind, QWidget* content, OverlayOptions options);

    Navigator::Kind kind() const { return kind_; }
    QWidget* content() const { return content_; }
    QWidget* card() const { return card_; }
    bool isClosed() const { return closed_; }
    void markClosed() { closed_ = true; }
    void setDismissible(bool dismissible) { options_.dismissible = dismissible; }
    const std::shared_ptr<Navigator::Completion>& completion() const { return completion_; }

    QPointer<QWidget> previousFocus;

    void placeCard();
    void focusFirst();

protected:
    // Tab and Shift+Tab go round the route's own controls in the order of
    // the focus chain; the route itself, which holds the focus only while
    // nothing else does, is no stop, and nothing below the route is reached.
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Enter that no control took: a focused button is pressed, as in a
    // dialog of the system; otherwise the content's default button, when it
    // is enabled (a disabled default takes the key and does nothing).
    void pressDefault();
    QPushButton* defaultButton() const;

    Navigator* navigator_;
    Navigator::Kind kind_;
    QWidget* content_;
    QWidget* card_ = nullptr;
    OverlayOptions options_;
    // Where a dialog's card stands since it was first drawn.
    std::optional<QPoint> heldAt_;
    bool closed_ = false;
    std::shared_ptr<Navigator::Completion> completion_;
};

}  // namespace welmora::views
