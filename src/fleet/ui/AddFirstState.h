#pragma once

#include "views/theme/Icons.h"

#include <QString>

#include <functional>

class QVBoxLayout;

namespace welmora::fleet {

// What a list page shows while it has no records: an empty state with one
// filled button that adds the first record.
struct AddFirstState {
    views::icons::Glyph glyph;
    QString title;
    QString message;
    QString buttonText;
    QString buttonName;
    QString name;
};

// Puts the empty state in `box`, 40 below its top and centred.
void showAddFirst(QVBoxLayout* box, const AddFirstState& state, std::function<void()> onAdd);

}  // namespace welmora::fleet
