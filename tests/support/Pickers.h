#pragma once

#include "protocols/ui/SearchablePicker.h"

#include <QFrame>
#include <QString>
#include <QWidget>

namespace welmora::test {

// Whether the picker named `prefix` below `root` shows its options for what
// was typed into it, so that the arrow keys and Enter have one to take.
inline bool pickerOffers(const QWidget* root, const QString& prefix)
{
    const auto* picker = root->findChild<protocols::SearchablePicker*>(prefix + "Picker");
    return picker && picker->optionsPanel() && picker->optionsPanel()->isVisible() &&
           !picker->optionIds().isEmpty();
}

}  // namespace welmora::test
