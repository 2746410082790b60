/*
 * Asks what to do with unsaved company data and hands the answer back through a coroutine.
 * showUnsavedChangesDialog() builds the content, shows it on the navigator and waits; each button
 * pops the dialog with its own choice, which becomes the result of the wait. Nothing is saved or
 * discarded here: acting on the answer is left to the caller.
 */
#include "settings/ui/UnsavedChangesDialog.h"

#include "views/navigation/Navigator.h"
#include "views/theme/Theme.h"
#include "views/widgets/DangerButtons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace welmora::settings {
namespace {

using views::theme::TextRole;

QWidget* makeUnsavedChangesContent()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("unsavedChangesDialog"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    QLabel* title =
        views::theme::makeLabel(QStringLiteral("Masz niezapisane zmiany"), TextRole::dialogTitle);
    title->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(title);
    QLabel* body = views::theme::makeLabel(
        QStringLiteral("Dane firmy zostały zmienione, ale jeszcze nie zapisane. Co zrobić przed "
                       "przejściem dalej?"),
        TextRole::dialogBody);
    body->setObjectName(QStringLiteral("dialogText"));
    // Without wrapping, the text would ask for its whole length on one line, far more than the
    // dialog's width.
    body->setWordWrap(true);
    layout->addWidget(body);
    layout->addSpacing(8);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The stretch comes first and takes the free width, which pushes the three buttons to the
    // right edge.
    buttons->addStretch(1);
    auto* back = new QPushButton(QStringLiteral("Wróć"));
    back->setObjectName(QStringLiteral("unsavedBack"));
    views::theme::setVariant(back, "text");
    QPushButton* discard = views::makeDangerTextButton(QStringLiteral("Odrzuć zmiany"));
    discard->setObjectName(QStringLiteral("unsavedDiscard"));
    auto* save = new QPushButton(QStringLiteral("Zapisz zmiany"));
    save->setObjectName(QStringLiteral("unsavedSave"));
    views::theme::setVariant(save, "filled");
    for (QPushButton* button : {back, discard, save}) {
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    // The content is the context of these connections, so they end with it and the captured
    // pointer is not used after its deletion. The value popped has the type that showDialog() is
    // called with below; change both together.
    QObject::connect(back, &QPushButton::clicked, content,
                     [content] { views::popWith(content, UnsavedChangesChoice::cancel); });
    QObject::connect(discard, &QPushButton::clicked, content,
                     [content] { views::popWith(content, UnsavedChangesChoice::discard); });
    QObject::connect(save, &QPushButton::clicked, content,
                     [content] { views::popWith(content, UnsavedChangesChoice::save); });
    return content;
}

views::OverlayOptions unsavedChangesOptions()
{
    views::OverlayOptions options;
    options.width = 480;
    return options;
}

}  // namespace

// A dismissed dialog gives an empty optional, which is not the same value as `cancel` from the
// back button, so a caller has to handle both.
QCoro::Task<std::optional<UnsavedChangesChoice>> showUnsavedChangesDialog(
    views::Navigator& navigator)
{
    QWidget* content = makeUnsavedChangesContent();
    std::optional<UnsavedChangesChoice> answer =
        co_await navigator.showDialog<UnsavedChangesChoice>(content, unsavedChangesOptions());
    co_return answer;
}

}  // namespace welmora::settings
