#pragma once

#include "protocols/ui/ProtocolListView.h"
#include "views/widgets/CardGridView.h"
#include "views/widgets/StaggeredEntrance.h"

#include <QAbstractAnimation>
#include <QWidget>

namespace welmora::test {

// Whether what moves below `root` has come to rest: every row that comes in
// after the one before it is in, the cards and tiles of the lists have come
// in, and no animation runs (an endless one, a spinner's, does not count).
inline bool motionDone(const QWidget* root)
{
    for (const auto* line : root->findChildren<views::StaggeredEntrance*>()) {
        if (!line->isEntered()) {
            return false;
        }
    }
    for (const auto* grid : root->findChildren<views::CardGridView*>()) {
        if (grid->isEntering()) {
            return false;
        }
    }
    for (const auto* list : root->findChildren<protocols::ProtocolListView*>()) {
        if (list->isEntering()) {
            return false;
        }
    }
    for (const auto* animation : root->findChildren<QAbstractAnimation*>()) {
        if (animation->state() == QAbstractAnimation::Running && animation->loopCount() >= 0) {
            return false;
        }
    }
    return true;
}

}  // namespace welmora::test
