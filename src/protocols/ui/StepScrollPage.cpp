#include "protocols/ui/StepScrollPage.h"

#include "views/theme/Theme.h"
#include "views/widgets/ScrollBarRoom.h"
#include "views/widgets/ScrollFocus.h"
#include "views/widgets/SurfaceCard.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace welmora::protocols {

QVBoxLayout* makeStepScrollPage(QWidget* step, int maxWidth, QMargins margins)
{
    auto* outer = new QVBoxLayout(step);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(step);
    scroll->setObjectName(QStringLiteral("stepScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    views::makeKeyScrollable(scroll, QStringLiteral("Treść kroku"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto* canvas = new QWidget;
    auto* rows = new QVBoxLayout(canvas);
    // The column's row carries the side margins, so that the scroll bar's
    // strip can be given back on the right and the column never moves
    // sideways when the bar comes or goes.
    rows->setContentsMargins(0, margins.top(), 0, margins.bottom());
    auto* centre = new QHBoxLayout;
    centre->setContentsMargins(margins.left(), 0, margins.right(), 0);
    rows->addLayout(centre);
    rows->addStretch(1);
    auto* column = new QWidget;
    column->setMaximumWidth(maxWidth);
    // The column takes the width up to its maximum; the rest centres it.
    centre->addStretch(1);
    centre->addWidget(column, 1000);
    centre->addStretch(1);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    scroll->setWidget(canvas);
    new views::ScrollBarRoom(scroll, centre, margins.right());
    return layout;
}

QWidget* makeStepNote(const QString& title, const QString& text)
{
    auto* card = new views::SurfaceCard;
    card->body()->setSpacing(6);
    card->body()->addWidget(views::theme::makeLabel(title, views::theme::TextRole::titleMedium));
    QLabel* label = views::theme::makeLabel(text, views::theme::TextRole::bodySmall);
    label->setWordWrap(true);
    card->body()->addWidget(label);
    return card;
}

}  // namespace welmora::protocols
