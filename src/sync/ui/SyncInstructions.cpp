/*
 * Builds the card that explains pairing to the user as a list of numbered steps. Each step is a
 * row with a number in a coloured circle and a wrapped text, made from a fixed table of Polish
 * sentences. The card is returned without a parent, so the caller has to place it in a layout or
 * delete it.
 */
#include "sync/ui/SyncInstructions.h"

#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/SurfaceCard.h"

#include <QHBoxLayout>
#include <QLabel>

namespace welmora::sync {

namespace c = views::theme::colors;
using views::theme::TextRole;

namespace {

// The order matters: a sentence's position in the table gives the number shown beside it.
const QString kInstructions[] = {
    QStringLiteral("Upewnij się, że telefon i ten komputer są w tej samej sieci Wi-Fi."),
    QStringLiteral("Naciśnij „Pokaż kod parowania”. Na ekranie pojawi się kod QR ważny przez 5 "
                   "minut."),
    QStringLiteral("W aplikacji na telefonie wybierz „Wyślij do komputera” i zeskanuj kod."),
    QStringLiteral("Protokoły i zdjęcia przejdą w obie strony. Nic nie wychodzi poza Twoją sieć — "
                   "dane nie trafiają do żadnej chmury."),
};

// One numbered step of the instructions.
QWidget* instructionStep(int number, const QString& text, bool last)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    // The gap of 16 pixels lies below a step, so the last one leaves it out and adds nothing to
    // the card's own margin.
    layout->setContentsMargins(0, 0, 0, last ? 0 : 16);
    layout->setSpacing(12);
    auto* circle = new QLabel(QString::number(number));
    circle->setFixedSize(24, 24);
    circle->setAlignment(Qt::AlignCenter);
    circle->setFont(views::theme::fontPx(16, QFont::DemiBold));
    // The radius is half of the fixed 24 pixel side, which makes the square label a circle; change
    // both together.
    circle->setStyleSheet(QStringLiteral("background:%1; color:%2; border-radius:12px;")
                              .arg(c::surface.name(), c::accent.name()));
    auto* label = views::theme::makeLabel(text, TextRole::bodyMedium);
    label->setWordWrap(true);
    layout->addWidget(circle, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    return row;
}

}  // namespace

views::SurfaceCard* instructionsCard()
{
    auto* steps = new views::SurfaceCard;
    // The bound 4 and the last index 3 are written out and must follow the length of kInstructions
    // when a step is added or removed.
    for (int i = 0; i < 4; ++i) {
        steps->body()->addWidget(instructionStep(i + 1, kInstructions[i], i == 3));
    }
    return steps;
}

}  // namespace welmora::sync
