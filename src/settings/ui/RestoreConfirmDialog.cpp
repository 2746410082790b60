/*
 * Builds the two panels around a restore. The first compares what is typed with a fixed word on
 * each change, keeps the result in matches_ and lets the red button close the panel with true only
 * while it holds. The second reports the number of restored photos and offers one way on, the
 * button that ends the program. Neither panel restores anything itself; the answer goes back
 * through the navigator helpers.
 */
#include "settings/ui/RestoreConfirmDialog.h"

#include "views/navigation/Navigator.h"
#include "views/platform/Seams.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Callout.h"
#include "views/widgets/DangerButtons.h"
#include "views/widgets/TextHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace welmora::settings {
namespace {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

// Must stay in upper case, since matchesConfirmation() raises the typed text before comparing. The
// prompt in the constructor spells the word out again, so both have to change together.
const QString kWord = QStringLiteral("ODTWÓRZ");

// The red-tinted box of the warning.
class DangerBox : public views::Callout {
public:
    // The label takes all the width left by the icon and wraps in it, while the icon stays level
    // with the top of the text.
    explicit DangerBox(const QString& text) : views::Callout(views::StatusTone::danger)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(10);
        auto* icon = new views::IconView(Glyph::warning, c::error, 18, this);
        icon->setFilled(true);
        row->addWidget(icon, 0, Qt::AlignTop);
        QLabel* label = views::theme::makeLabel(text, TextRole::bodyMedium, this);
        label->setObjectName(QStringLiteral("restoreWarning"));
        views::theme::setTone(label, "error");
        label->setWordWrap(true);
        row->addWidget(label, 1);
    }
};

// Comes without a parent; the layout it is added to gives it one. Both panels use it.
QLabel* dialogTitle(const QString& text)
{
    QLabel* title = views::theme::makeLabel(text, TextRole::dialogTitle);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setWordWrap(true);
    return title;
}

}  // namespace

RestoreConfirmDialog::RestoreConfirmDialog(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("restoreConfirmDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(dialogTitle(QStringLiteral("Odtworzyć dane z kopii?")));
    layout->addWidget(new DangerBox(QStringLiteral(
        "Wszystkie obecne protokoły, klienci, pojazdy i zdjęcia zostaną ZASTĄPIONE zawartością "
        "kopii zapasowej. Tej operacji nie da się cofnąć.")));
    QLabel* prompt = views::theme::makeLabel(
        QStringLiteral("Aby potwierdzić, wpisz słowo ODTWÓRZ:"), TextRole::dialogBody);
    prompt->setWordWrap(true);
    layout->addWidget(prompt);
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("restoreConfirmEdit"));
    // A hint, not the word itself: an empty field must not look filled in.
    field_->setPlaceholderText(QStringLiteral("Wpisz tutaj słowo z polecenia"));
    // The prompt above names the field for a screen reader.
    prompt->setBuddy(field_);
    layout->addWidget(field_);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 6, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Anuluj"));
    cancel->setObjectName(QStringLiteral("restoreCancel"));
    views::theme::setVariant(cancel, "text");
    cancel->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(cancel);
    confirm_ = views::makeDangerFilledButton(QStringLiteral("Odtwórz dane"));
    confirm_->setObjectName(QStringLiteral("restoreConfirm"));
    // Matches the initial false of matches_. The handler below acts only on a change, so it would
    // not disable the button for a field that starts out empty.
    confirm_->setEnabled(false);
    // Enter confirms once the word is typed; until then it does nothing.
    confirm_->setDefault(true);
    buttons->addWidget(confirm_);
    layout->addLayout(buttons);

    // Runs in both directions: completing the word enables the button, and deleting one letter
    // afterwards disables it again.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& typed) {
        const bool matches = matchesConfirmation(typed);
        if (matches != matches_) {
            matches_ = matches;
            confirm_->setEnabled(matches);
        }
    });
    connect(cancel, &QPushButton::clicked, this, [this] { views::popFalse(this); });
    // The word is checked once more here, so a click that arrives by any route cannot confirm
    // without it.
    connect(confirm_, &QPushButton::clicked, this, [this] {
        if (matches_) {
            views::popTrue(this);
        }
    });
}

bool RestoreConfirmDialog::matchesConfirmation(const QString& typed)
{
    // " odtwórz " passes, as the outer spaces go and the case is raised; "odtworz" fails, because
    // O and Ó are different letters. Empty input fails too.
    return typed.trimmed().toUpper() == kWord;
}

// The dialog does not own `exit` but uses it when the button is clicked, so the object must live
// at least as long as the dialog.
RestoreFinishedDialog::RestoreFinishedDialog(qint64 restoredPhotos, services::AppExit& exit,
                                             QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("restoreFinishedDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* icon = new views::IconView(Glyph::checkCircle, c::success, 32, this);
    icon->setFilled(true);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* title = dialogTitle(QStringLiteral("Dane odtworzone"));
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    // Polish needs three forms of the noun: 1 zdjęcie, 2 zdjęcia, 5 zdjęć.
    const QString photos = views::polishPlural(restoredPhotos, QStringLiteral("zdjęcie"),
                                               QStringLiteral("zdjęcia"), QStringLiteral("zdjęć"));
    // Both values go into one arg() call, which fills %1 and %2 in a single pass, so the inserted
    // text is not searched for markers again.
    QLabel* text = views::theme::makeLabel(
        QStringLiteral("Przywrócono %1 %2 i wszystkie dane z kopii. Aplikacja musi zostać teraz "
                       "zamknięta i uruchomiona ponownie — dopóki tego nie zrobisz, przywrócone "
                       "protokoły nie będą widoczne, a dalsza praca na tym oknie nie jest "
                       "bezpieczna.")
            .arg(QString::number(restoredPhotos), photos),
        TextRole::dialogBody);
    text->setObjectName(QStringLiteral("dialogText"));
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addSpacing(6);

    auto* quit = new QPushButton(QStringLiteral("Zamknij aplikację teraz"));
    quit->setObjectName(QStringLiteral("restoreQuit"));
    views::theme::setVariant(quit, "filled");
    quit->setCursor(Qt::PointingHandCursor);
    quit->setIconSize(QSize(16, 16));
    quit->setIcon(views::icons::icon(Glyph::close, c::onAccent, 16));
    layout->addWidget(quit, 0, Qt::AlignHCenter);
    // Capturing the reference parameter by reference binds to the object itself, so the lambda
    // stays valid after the constructor returns.
    connect(quit, &QPushButton::clicked, this, [&exit] { exit.exit(0); });
}

}  // namespace welmora::settings
