#pragma once

#include <QImage>
#include <QWidget>

namespace welmora::sync {

// The pairing code in its white box.
class QrBox : public QWidget {
public:
    explicit QrBox(QImage code);
    const QImage& code() const { return code_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage code_;
};

}  // namespace welmora::sync
