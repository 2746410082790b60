#pragma once

#include "store/records/Enums.h"

#include <QWidget>

#include <array>

class QAbstractButton;

namespace welmora::protocols {

// One segment per view in declaration order; exactly one is selected. A
// segment whose view holds markers of the protocol shows their number in a
// small red badge.
class DamageViewTabs : public QWidget {
    Q_OBJECT

public:
    explicit DamageViewTabs(QWidget* parent = nullptr);

    store::DamageView selected() const { return selected_; }
    void setSelected(store::DamageView view);
    // Markers of the protocol per view, in declaration order.
    void setCounts(const std::array<int, 5>& counts);
    int countOf(store::DamageView view) const;
    QAbstractButton* segment(store::DamageView view) const;

signals:
    void viewChosen(store::DamageView view);

private:
    store::DamageView selected_ = store::DamageView::top;
    std::array<QAbstractButton*, 5> segments_{};
};

}  // namespace welmora::protocols
