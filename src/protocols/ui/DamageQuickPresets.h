#pragma once

#include "protocols/core/DamageVocabulary.h"

#include <QWidget>

#include <vector>

class QToolButton;

namespace welmora::protocols {

class ChoiceChip;

// The collapsible row of ready-made markers of the selected view. A chip is
// selected while a marker of the protocol on that view carries its note;
// pressing it then removes that marker, otherwise it adds the preset.
class DamageQuickPresets : public QWidget {
    Q_OBJECT

public:
    explicit DamageQuickPresets(QWidget* parent = nullptr);

    // Rebuilds the chips for `view` over the protocol's markers.
    void showFor(DamageView view, const std::vector<DamageMarker>& markers);
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    QList<ChoiceChip*> chips() const;

signals:
    void addPreset(const DamagePreset& preset);
    void removeMarker(const DamageMarker& marker);

private:
    QToolButton* header_;
    QWidget* body_;
    bool expanded_ = false;
};

}  // namespace welmora::protocols
