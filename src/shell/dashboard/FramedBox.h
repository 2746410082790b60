#pragma once

#include <QWidget>

class QVBoxLayout;

namespace welmora::shell {

// A box framed like a card but without padding, its content clipped to the corners.
class FramedBox : public QWidget {
    Q_OBJECT

public:
    explicit FramedBox(QWidget* parent = nullptr);
    QVBoxLayout* body() const { return body_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* body_;
};

}  // namespace welmora::shell
