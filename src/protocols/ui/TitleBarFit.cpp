#include "protocols/ui/TitleBarFit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVariant>

namespace welmora::protocols {

void fitActionTexts(QHBoxLayout* row, const QList<QPushButton*>& actions)
{
    if (actions.isEmpty()) {
        return;
    }
    const int width = row->parentWidget()->width();
    const auto fits = [&] {
        row->invalidate();
        return row->sizeHint().width() <= width;
    };
    for (QPushButton* button : std::as_const(actions)) {
        button->setText(button->property("fullText").toString());
        button->setToolTip(QString());
    }
    // The secondary actions from the right, then the primary ones.
    QList<QPushButton*> order;
    for (bool primary : {false, true}) {
        for (auto it = actions.crbegin(); it != actions.crend(); ++it) {
            if ((*it)->property("primary").toBool() == primary) {
                order << *it;
            }
        }
    }
    for (QPushButton* button : std::as_const(order)) {
        if (fits()) {
            break;
        }
        button->setToolTip(button->text());
        button->setText(QString());
    }
    // Laid out now, inside the resize that asked for it, so that no frame
    // shows the actions at the widths of the former texts.
    row->activate();
}

}  // namespace welmora::protocols
