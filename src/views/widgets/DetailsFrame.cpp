/*
 * Building blocks for details screens: the outer frame, emptying a layout before it is filled
 * again, and the placeholder shown while data is loading or has failed.
 */
#include "views/widgets/DetailsFrame.h"

#include "views/theme/Theme.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/ErrorPanel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace welmora::views {

QHBoxLayout* addDetailsFrame(QWidget* screen, QWidget* body, const QMargins& titleMargins,
                             int titleSpacing)
{
    screen->setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* titleBar = new QWidget(screen);
    titleBar->setObjectName(QStringLiteral("detailsTitleBar"));
    auto* row = new QHBoxLayout(titleBar);
    row->setContentsMargins(titleMargins);
    row->setSpacing(titleSpacing);
    outer->addWidget(titleBar);
    outer->addWidget(theme::makeDivider(screen));
    // The body alone has a stretch factor, so it takes the height left by the title bar and
    // divider.
    outer->addWidget(body, 1);
    return row;
}

void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            // An inner layout is its own layout item, so it is emptied here and then freed by the
            // delete below. Spacers match neither branch and are just deleted.
            clearLayout(inner);
        }
        delete item;
    }
}

bool addPendingState(QVBoxLayout* box, bool failed, const QString& errorText, bool ready,
                     const QString& errorTitle, const QString& errorName)
{
    // Failure is checked first, so an error is shown even when ready is true.
    if (failed) {
        auto* error = new ErrorPanel(errorTitle, errorText);
        error->setObjectName(errorName);
        box->addWidget(error);
        return true;
    }
    if (!ready) {
        box->addWidget(new BusyIndicator, 0, Qt::AlignHCenter);
        return true;
    }
    return false;
}

}  // namespace welmora::views
