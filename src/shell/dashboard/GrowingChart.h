#pragma once

#include <QWidget>

class QVariantAnimation;

namespace welmora::shell {

// Grows a chart from 0 to 1 once, on an ease-out cubic curve, when it is first shown.
class GrowingChart : public QWidget {
    Q_OBJECT

public:
    GrowingChart(int durationMs, QWidget* parent);
    qreal progress() const { return progress_; }
    // Jumps to the end (tests, screenshots).
    void finishGrowth();

    // The painted parts (a bar, a segment) as a screen reader reads them:
    // one name each, with its value, and where the part stands.
    virtual QStringList partNames() const { return {}; }
    virtual QRect partRect(int) const { return rect(); }

protected:
    void showEvent(QShowEvent* event) override;
    void setProgress(qreal progress);

private:
    QVariantAnimation* growth_;
    qreal progress_ = 0;
    bool grown_ = false;
};

}  // namespace welmora::shell
