#pragma once

#include <QWidget>

class QPaintDevice;
class QPainter;

namespace welmora::views {

// A registration number drawn as a number plate: white, black border, the
// blue band with "PL" on the left, the number in bold capitals.
class RegistrationPlateBadge : public QWidget {
    Q_OBJECT

public:
    explicit RegistrationPlateBadge(const QString& registration, bool compact = false,
                                    QWidget* parent = nullptr);

    // The number as shown: trimmed, in capitals.
    QString displayText() const { return text_; }
    void setRegistration(const QString& registration);
    bool isCompact() const { return compact_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The plate's own size in logical pixels on `device` (screen, image, PDF).
    static QSizeF naturalSize(const QString& registration, bool compact, QPaintDevice* device);
    // Paints the plate into `rect` of an untransformed painter: the height of
    // the rect sets the scale, a wider rect centres the number.
    static void paint(QPainter& painter, const QRectF& rect, const QString& registration,
                      bool compact);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    bool compact_;
};

}  // namespace welmora::views
