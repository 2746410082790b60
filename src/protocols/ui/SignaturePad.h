#pragma once

#include "protocols/core/SignatureImage.h"

#include <QWidget>

namespace welmora::protocols {

// The area the client signs in: white, rounded, with the placeholder
// "Miejsce na podpis" while empty. Strokes follow the mouse, a pen or a
// finger; the border is blue while the pad holds strokes.
class SignaturePad : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 190;

    explicit SignaturePad(QWidget* parent = nullptr);

    const SignatureStrokes& strokes() const { return strokes_; }
    bool isEmpty() const { return !hasSignaturePoints(strokes_); }
    void clear();
    std::optional<QByteArray> exportPng() const { return exportSignaturePng(strokes_); }

signals:
    // After every change of the strokes (a new point, a clear).
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void begin(const QPointF& point);
    void extend(const QPointF& point);

    SignatureStrokes strokes_;
    bool drawing_ = false;
};

}  // namespace welmora::protocols
