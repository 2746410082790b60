/*
 * Builds the empty state of a list page around its add button, which takes over the callback, and
 * appends it to the given layout below a gap.
 */
#include "fleet/ui/AddFirstState.h"

#include "fleet/ui/FleetButtons.h"
#include "views/widgets/EmptyState.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace welmora::fleet {

void showAddFirst(QVBoxLayout* box, const AddFirstState& state, std::function<void()> onAdd)
{
    auto* empty =
        new views::EmptyState(state.glyph, state.title, state.message,
                              filledButton(state.buttonText, state.buttonName, std::move(onAdd)));
    empty->setObjectName(state.name);
    box->addSpacing(40);
    box->addWidget(empty);
}

}  // namespace welmora::fleet
