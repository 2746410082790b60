#pragma once

#include "views/theme/Icons.h"

#include <QString>
#include <QStringList>

namespace welmora::protocols {

// One entry of a picker, in the texts it shows.
struct PickerItem {
    QString id;
    QString label;
    QString subtitle;
    // Shown as a plate before the item instead of an avatar of the label.
    QString plate;
    QStringList tags;

    bool operator==(const PickerItem&) const = default;
};

// The texts of one picker.
struct PickerTexts {
    views::icons::Glyph glyph;
    QString title;
    QString hint;
    QString emptyHint;
    QString createLabel;
    QString name;  // object name prefix
};

}  // namespace welmora::protocols
