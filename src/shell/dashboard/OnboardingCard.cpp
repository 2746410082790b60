#include "services/AppServices.h"
#include "shell/dashboard/ContentSlot.h"
#include "shell/dashboard/DashboardPanels.h"
#include "shell/dashboard/DashboardWidgets.h"
#include "views/async/BindWatch.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"
#include "views/widgets/WrapLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace welmora::shell {

namespace c = views::theme::colors;
using views::icons::Glyph;

namespace {

// The numbered round badge of one step.
class StepBadge : public QWidget {
public:
    StepBadge(const QString& number, QWidget* parent) : QWidget(parent), number_(number)
    {
        setFixedSize(26, 26);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c::accentContainer);
        p.drawEllipse(QRectF(rect()));
        p.setPen(c::accent);
        p.setFont(views::theme::fontPx(13, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, number_);
    }

private:
    QString number_;
};

// A wrapped label at most `maxWidth` wide whose height follows the width it
// really takes (a layout asks for the height at the full width it offers).
class CappedLabel : public QLabel {
public:
    CappedLabel(const QString& text, int maxWidth) : QLabel(text)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setMaximumWidth(maxWidth);
    }
    int heightForWidth(int width) const override
    {
        return QLabel::heightForWidth(std::min(width, maximumWidth()));
    }
};

QWidget* howItWorksStep(const QString& number, const QString& title, const QString& text)
{
    auto* step = new QWidget;
    step->setObjectName(QStringLiteral("howItWorksStep"));
    auto* row = new QHBoxLayout(step);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new StepBadge(number, step), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(title, views::theme::fontPx(14.5, QFont::Bold), c::text, step));
    QLabel* body = plainLabel(text, views::theme::fontPx(13.5), c::textSecondary, step);
    body->setWordWrap(true);
    texts->addWidget(body);
    row->addLayout(texts, 1);
    return step;
}

QPushButton* iconButton(const QString& text, Glyph glyph, const char* variant, const QColor& colour)
{
    auto* button = new QPushButton(text);
    views::theme::setVariant(button, variant);
    button->setIcon(views::icons::icon(glyph, colour, 16));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

HowItWorksDialog::HowItWorksDialog(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("howItWorksDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    QLabel* title = views::theme::makeLabel(QStringLiteral("Jak działa Welmora"),
                                            views::theme::TextRole::dialogTitle);
    title->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(title);
    auto* steps = new QWidget;
    steps->setFixedWidth(460);
    auto* column = new QVBoxLayout(steps);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(howItWorksStep(
        QStringLiteral("1"), QStringLiteral("Wydajesz pojazd"),
        QStringLiteral(
            "Dokumentujesz stan auta: zdjęcia, przebieg, paliwo, mapa istniejących uszkodzeń.")));
    column->addWidget(howItWorksStep(
        QStringLiteral("2"), QStringLiteral("Klient potwierdza"),
        QStringLiteral("Podpis na ekranie zamyka dokumentację — od tej chwili protokołu nie da się "
                       "po cichu zmienić.")));
    column->addWidget(howItWorksStep(
        QStringLiteral("3"), QStringLiteral("Przy zwrocie porównujesz"),
        QStringLiteral("Program pokazuje różnicę między stanem przy wydaniu a przy zwrocie — bez "
                       "zgadywania.")));
    layout->addWidget(steps);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("Rozumiem"));
    ok->setObjectName(QStringLiteral("howItWorksClose"));
    views::theme::setVariant(ok, "filled");
    ok->setCursor(Qt::PointingHandCursor);
    connect(ok, &QPushButton::clicked, this, [this] { views::popNoResult(this); });
    buttons->addWidget(ok);
    layout->addLayout(buttons);
}

QCoro::Task<void> showHowItWorksDialog(QWidget* from)
{
    views::Navigator* navigator = views::Navigator::of(from);
    if (!navigator) {
        co_return;
    }
    std::optional<bool> closed = co_await navigator->showDialog<bool>(new HowItWorksDialog);
    (void)closed;
}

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

    hide();
    views::bindWatch(this, protocols, [this](const ProtocolsWatch& w) {
        setVisible(w.hasData() && w.value().empty());
    });
    // A chip is replaced as a whole: PillChip keeps the text it was made with.
    auto showChip = [](ContentSlot* slot, const char* name, const QString& text) {
        auto* chip = new views::PillChip(text);
        chip->setObjectName(QLatin1String(name));
        slot->setContent(chip);
    };
    showChip(vehicleSlot, "onboardingVehicles", vehicleChipText(std::nullopt));
    showChip(clientSlot, "onboardingClients", clientChipText(std::nullopt));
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
