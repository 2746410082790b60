/*
 * Lays out a welcome card with a title, a text, two count chips and two buttons, then ties it to
 * three watches. The protocol watch decides only whether the card is visible, while the vehicle
 * and client watches each replace the chip in their own slot. The layout itself is built once in
 * the constructor, and later deliveries touch nothing but the visibility and the two slots. Both
 * buttons start a task through spawn, with the card as its context.
 */
#include "shell/dashboard/OnboardingCard.h"

#include "services/AppServices.h"
#include "shell/dashboard/ContentSlot.h"
#include "shell/dashboard/DashboardFigures.h"
#include "shell/dashboard/DashboardWidgets.h"
#include "shell/dashboard/HowItWorksDialog.h"
#include "views/async/BindWatch.h"
#include "views/async/Spawn.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"
#include "views/widgets/WrapLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace welmora::shell {

namespace c = views::theme::colors;
using views::icons::Glyph;

namespace {

// A wrapped label at most `maxWidth` wide whose height follows the width it
// really takes (a layout asks for the height at the full width it offers).
class CappedLabel : public QLabel {
public:
    // Word wrap makes the height depend on the width, which the override below builds on. The
    // width limit set here is the one it reads back.
    CappedLabel(const QString& text, int maxWidth) : QLabel(text)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setMaximumWidth(maxWidth);
    }
    // With a limit of 560 and an offered width of 900, the height is measured at 560. Measured at
    // 900 the text would seem to need fewer lines, and the label could get too little height for
    // the lines it really has.
    int heightForWidth(int width) const override
    {
        return QLabel::heightForWidth(std::min(width, maximumWidth()));
    }
};

// The button comes back without a parent; it gets one when the layout it is added to becomes part
// of the card.
QPushButton* iconButton(const QString& text, Glyph glyph, const char* variant, const QColor& colour)
{
    auto* button = new QPushButton(text);
    views::theme::setVariant(button, variant);
    button->setIcon(views::icons::icon(glyph, colour, 16));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

OnboardingCard::OnboardingCard(services::AppServices& services, ProtocolsWatch* protocols,
                               store::Watch<std::vector<store::Vehicle>>* vehicles,
                               store::Watch<std::vector<store::Client>>* clients, QWidget* parent)
    : QWidget(parent), services_(services)
{
    setObjectName(QStringLiteral("onboardingCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new views::SurfaceCard(nullptr, QMargins(24, 22, 24, 22), c::accent);
    outer->addWidget(card);
    auto* body = card->body();
    body->setSpacing(10);

    auto* labelRow = new QHBoxLayout;
    labelRow->setSpacing(6);
    labelRow->addWidget(new views::IconView(Glyph::checkCircle, c::accent, 14));
    labelRow->addWidget(plainLabel(QStringLiteral("PIERWSZE KROKI"),
                                   views::theme::fontPx(11.5, QFont::Bold, 0.7), c::accent));
    labelRow->addStretch(1);
    body->addLayout(labelRow);
    QLabel* title = views::theme::makeLabel(QStringLiteral("Witaj w Welmora"),
                                            views::theme::TextRole::headlineSmall);
    body->addWidget(title);
    auto* text = new CappedLabel(
        QStringLiteral("Twórz cyfrowe protokoły wydania i zwrotu aut zastępczych. Zabezpiecz swoją "
                       "firmę przed sporami o szkody — każdy dokument z dowodem fotograficznym, "
                       "mapą uszkodzeń i podpisem klienta."),
        560);
    text->setFont(views::theme::fontPx(14.5));
    views::theme::setTone(text, "secondary");
    body->addWidget(text);

    auto* chipsBox = new QWidget;
    auto* chips = new views::WrapLayout(chipsBox, 8, 8);
    // The slots stay in the wrap layout while their chips come and go, so a new chip keeps its
    // place: vehicles first, then clients.
    auto* vehicleSlot = new ContentSlot;
    auto* clientSlot = new ContentSlot;
    chips->addWidget(vehicleSlot);
    chips->addWidget(clientSlot);
    body->addWidget(chipsBox);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    QPushButton* start =
        iconButton(QStringLiteral("Utwórz pierwszy protokół"), Glyph::plus, "filled", c::onAccent);
    start->setObjectName(QStringLiteral("onboardingStart"));
    QPushButton* how = iconButton(QStringLiteral("Zobacz, jak to działa"), Glyph::info, "outlined",
                                  c::textSecondary);
    how->setObjectName(QStringLiteral("onboardingHowItWorks"));
    buttons->addWidget(start);
    buttons->addWidget(how);
    buttons->addStretch(1);
    body->addSpacing(4);
    body->addLayout(buttons);

    connect(start, &QPushButton::clicked, this,
            [this] { views::spawn(this, services_.protocolEntrances().openIssueWizard(this)); });
    connect(how, &QPushButton::clicked, this,
            [this] { views::spawn(this, showHowItWorksDialog(this)); });

    // Hidden until the protocol watch has data, because a list that is not known yet is not an
    // empty one: otherwise the card could appear briefly for someone who already has protocols.
    // The condition is checked on each report, so the card goes away with the first protocol and
    // comes back if the list becomes empty again.
    hide();
    views::bindWatch(this, protocols, [this](const ProtocolsWatch& w) {
        setVisible(w.hasData() && w.value().empty());
    });
    // A chip is replaced as a whole: PillChip keeps the text it was made with.
    auto showChip = [](ContentSlot* slot, const char* name, const QString& text) {
        // Each new chip gets the same object name as the one it replaces, so a lookup by name
        // works after a replacement too.
        auto* chip = new views::PillChip(text);
        chip->setObjectName(QLatin1String(name));
        slot->setContent(chip);
    };
    // Both slots start with the text for an unknown count, so neither is blank before its list
    // arrives.
    showChip(vehicleSlot, "onboardingVehicles", vehicleChipText(std::nullopt));
    showChip(clientSlot, "onboardingClients", clientChipText(std::nullopt));
    // An empty list passes 0 and a watch without data passes nullopt, so the chip text can tell
    // the two apart. The callback holds its own copy of showChip, since the local one ends with
    // the constructor.
    views::bindWatch(
        this, vehicles,
        [showChip, vehicleSlot](const store::Watch<std::vector<store::Vehicle>>& w) {
            showChip(vehicleSlot, "onboardingVehicles",
                     vehicleChipText(w.hasData() ? std::optional<qint64>(qint64(w.value().size()))
                                                 : std::nullopt));
        });
    views::bindWatch(
        this, clients, [showChip, clientSlot](const store::Watch<std::vector<store::Client>>& w) {
            showChip(clientSlot, "onboardingClients",
                     clientChipText(w.hasData() ? std::optional<qint64>(qint64(w.value().size()))
                                                : std::nullopt));
        });
}

}  // namespace welmora::shell
