/*
 * Builds the question shown when someone leaves a protocol draft, with the document number in its
 * text and three buttons below. The widget changes no data itself: each button closes it through
 * popWith with its own LeaveChoice, and acting on that choice is left to the code that showed it.
 */
#include "protocols/ui/LeaveDraftDialog.h"

#include "views/navigation/Navigator.h"
#include "views/theme/Theme.h"
#include "views/widgets/DangerButtons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace welmora::protocols {

using views::theme::TextRole;

LeaveDraftDialog::LeaveDraftDialog(const QString& documentNumber, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("leaveDraftDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    // The labels and buttons are created without a parent; adding them to the layout makes them
    // children of this widget, which then owns them.
    QLabel* title = views::theme::makeLabel(QStringLiteral("Przerwać wypełnianie protokołu?"),
                                            TextRole::dialogTitle);
    title->setWordWrap(true);
    layout->addWidget(title);
    QLabel* text = views::theme::makeLabel(
        QStringLiteral("Protokół ") + documentNumber +
            QStringLiteral(" jest zapisany jako szkic. Możesz wrócić do niego później z listy "
                           "protokołów, albo usunąć go teraz razem z dodanymi zdjęciami."),
        TextRole::dialogBody);
    text->setObjectName(QStringLiteral("leaveDraftText"));
    text->setWordWrap(true);
    layout->addWidget(text);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 6, 0, 0);
    buttons->setSpacing(8);
    // The stretch comes first, so it takes the spare width and pushes the buttons to the right.
    buttons->addStretch(1);
    auto* stay = new QPushButton(QStringLiteral("Wróć do wypełniania"));
    stay->setObjectName(QStringLiteral("leaveCancel"));
    views::theme::setVariant(stay, "text");
    QPushButton* discard = views::makeDangerTextButton(QStringLiteral("Usuń szkic"));
    discard->setObjectName(QStringLiteral("leaveDiscard"));
    auto* keep = new QPushButton(QStringLiteral("Zachowaj szkic"));
    keep->setObjectName(QStringLiteral("leaveKeep"));
    // Enter keeps: nothing is lost by it.
    keep->setDefault(true);
    views::theme::setVariant(keep, "filled");
    // The order of this list is the order on screen from left to right, with the default button
    // last.
    for (QPushButton* b : {stay, discard, keep}) {
        b->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    // Passing this as the context ends the connection with the dialog, so the lambda cannot run on
    // a destroyed widget.
    connect(stay, &QPushButton::clicked, this,
            [this] { views::popWith(this, LeaveChoice::cancel); });
    connect(discard, &QPushButton::clicked, this,
            [this] { views::popWith(this, LeaveChoice::discard); });
    connect(keep, &QPushButton::clicked, this, [this] { views::popWith(this, LeaveChoice::keep); });
}

}  // namespace welmora::protocols
