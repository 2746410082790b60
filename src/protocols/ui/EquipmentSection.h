#pragma once

#include <QWidget>

class QPlainTextEdit;
class QVariantAnimation;

namespace welmora::protocols {

class EquipmentChevron;

// "Wyposażenie": a header row that folds the equipment field open and shut.
// It opens expanded when the field holds text at the moment it is made.
// Collapsed, the field takes no room but keeps its text.
class EquipmentSection : public QWidget {
    Q_OBJECT

public:
    explicit EquipmentSection(QPlainTextEdit* field, QWidget* parent = nullptr);

    bool isExpanded() const { return expanded_; }
    void toggle();
    QWidget* header() const { return header_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyOpenness(qreal openness);

    QPlainTextEdit* field_;
    QWidget* header_;
    EquipmentChevron* chevron_;
    QWidget* body_;
    QVariantAnimation* animation_;
    bool expanded_;
    qreal openness_;
};

}  // namespace welmora::protocols
