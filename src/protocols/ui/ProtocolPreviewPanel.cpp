/*
 * Fills the summary column from a ProtocolWizardState. The constructor makes only the lasting
 * frame: a panel of fixed width, a scroll area and the column layout inside it. showState then
 * drops the previous content and builds it all anew, with helper functions for the two cards and a
 * small painted widget for each step. Nothing follows the state by itself: the panel is empty
 * until the first showState, and a later change appears only after another call.
 */
#include "protocols/ui/ProtocolPreviewPanel.h"

#include "protocols/core/ProtocolWizardState.h"
#include "protocols/core/WizardRules.h"
#include "protocols/ui/WizardStepper.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/IconLabel.h"
#include "views/widgets/InitialsAvatar.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/ScrollFocus.h"
#include "views/widgets/SectionTitle.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>

namespace welmora::protocols {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

namespace {

// Indexed by the zero-based step, so the order must follow the wizard's steps. The size comes from
// kWizardStepCount: a larger count would still compile, with a default glyph at the end, so extend
// both together.
constexpr std::array<Glyph, kWizardStepCount> kStepGlyphs{Glyph::person, Glyph::speedometer,
                                                          Glyph::camera, Glyph::edit};

// Stands in for a vehicle or client that is not chosen yet. The caller passes the object name the
// filled card would have, so a lookup by name finds the card in both cases.
QWidget* emptyCard(Glyph glyph, const QString& text, const QString& name)
{
    auto* card = new views::SurfaceCard(nullptr, 14);
    card->setObjectName(name);
    card->body()->addWidget(new views::IconLabel(glyph, c::textMuted, text));
    return card;
}

// The number plate stands on the left at its own width; the name and the year take the rest, as
// only their layout has a stretch.
QWidget* vehicleCard(const ProtocolWizardState& state)
{
    if (!state.vehicle()) {
        return emptyCard(Glyph::vehicles, QStringLiteral("Pojazd nie wybrany"),
                         QStringLiteral("previewVehicle"));
    }
    const store::Vehicle& v = *state.vehicle();
    auto* card = new views::SurfaceCard(nullptr, 14);
    card->setObjectName(QStringLiteral("previewVehicle"));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new views::RegistrationPlateBadge(v.registrationNumber(), true), 0,
                   Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Either part may be missing. Trimming removes the joining space that is then left over: no
    // make and the model "Corsa" give "Corsa", and with both missing the text is empty, which
    // selects the placeholder below.
    const QString makeModel =
        (v.make().value_or(QString()) + u' ' + v.model().value_or(QString())).trimmed();
    auto* name = new views::ElidedLabel(
        makeModel.isEmpty() ? QStringLiteral("Marka i model nieuzupełnione") : makeModel, 2);
    name->setObjectName(QStringLiteral("previewVehicleName"));
    QFont font = views::theme::fontPx(13.5, makeModel.isEmpty() ? QFont::Normal : QFont::DemiBold);
    font.setItalic(makeModel.isEmpty());
    name->setFont(font);
    name->setColor(makeModel.isEmpty() ? c::textMuted : c::text);
    texts->addWidget(name);
    if (v.productionYear()) {
        QLabel* year =
            views::theme::makeLabel(QString::number(*v.productionYear()), TextRole::bodySmall);
        texts->addWidget(year);
    }
    row->addLayout(texts, 1);
    card->body()->addLayout(row);
    return card;
}

// Built like the vehicle card, so that the two line up: the same padding, spacing and name font,
// with the initials in the place of the plate.
QWidget* clientCard(const ProtocolWizardState& state)
{
    if (!state.client()) {
        return emptyCard(Glyph::person, QStringLiteral("Klient nie wybrany"),
                         QStringLiteral("previewClient"));
    }
    const store::Client& client = *state.client();
    auto* card = new views::SurfaceCard(nullptr, 14);
    card->setObjectName(QStringLiteral("previewClient"));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new views::InitialsAvatar(client.fullName(), 32), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new views::ElidedLabel(client.fullName());
    name->setObjectName(QStringLiteral("previewClientName"));
    name->setFont(views::theme::fontPx(13.5, QFont::DemiBold));
    texts->addWidget(name);
    // A missing phone and an empty one count as the same: neither adds a line to the card.
    const QString phone = client.phone().value_or(QString());
    if (!phone.isEmpty()) {
        texts->addWidget(views::theme::makeLabel(phone, TextRole::bodySmall));
    }
    row->addLayout(texts, 1);
    card->body()->addLayout(row);
    return card;
}

// One step of the progress list: its circle, its icon and its label, and
// under the circle the line to the next row.
class ProgressRow : public QWidget {
public:
    ProgressRow(store::ProtocolKind kind, int step, int current)
        : kind_(kind), step_(step), current_(current)
    {
        // 24 px hold the circle and 14 px the line below it, so a row is 38 high and the last one,
        // which has no line, 24. The line ends at the row's lower edge; it meets the next row only
        // because the rows are laid out without spacing.
        setFixedHeight(step < kWizardStepCount - 1 ? 24 + 14 : 24);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Worked out from the two step numbers at each paint. They are fixed at construction, so a
        // move to another step needs new rows, which showState makes.
        const StepState s = stepStateOf(step_, current_);
        paintStepCircle(p, QPointF(12, 12), s, s, 1, step_ + 1);
        if (step_ < kWizardStepCount - 1) {
            // One pixel wide from 11.5, so it is centred under the circle, whose centre is at x =
            // 12. Its colour follows the step above it: the line turns to the success colour once
            // that step is done.
            p.fillRect(QRectF(11.5, 24, 1, 14), s == StepState::done ? c::success : c::border);
        }
        views::icons::paint(p, QRectF(34, 3, 18, 18), kStepGlyphs[static_cast<size_t>(step_)],
                            stepStateColour(s));
        p.setFont(views::theme::fontPx(13, s == StepState::current ? QFont::Bold : QFont::Normal));
        p.setPen(s == StepState::upcoming ? c::textMuted : c::text);
        // The icon ends at 34 + 18 = 52, which leaves 8 px before the label. The label takes the
        // remaining width and is elided there, so a long step name never widens the panel.
        const QRectF label(60, 0, width() - 60, 24);
        p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(wizardStepLabel(kind_, step_), Qt::ElideRight,
                                              int(label.width())));
    }

private:
    store::ProtocolKind kind_;
    int step_;
    int current_;
};

}  // namespace

ProtocolPreviewPanel::ProtocolPreviewPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("protocolPreviewPanel"));
    setFixedWidth(kWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The canvas takes the width of the viewport, so long texts wrap or are elided. That is what
    // lets the horizontal scroll bar stay off.
    scroll->setWidgetResizable(true);
    views::makeKeyScrollable(scroll, QStringLiteral("Podgląd protokołu"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* canvas = new QWidget;
    column_ = new QVBoxLayout(canvas);
    column_->setContentsMargins(20, 24, 20, 24);
    scroll->setWidget(canvas);
    outer->addWidget(scroll);
}

void ProtocolPreviewPanel::showState(const ProtocolWizardState& state)
{
    // Deleting the widget takes its layout and its children with it and removes it from the
    // column. On the first call body_ is null and the delete does nothing.
    delete body_;
    body_ = new QWidget;
    auto* layout = new QVBoxLayout(body_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new views::SectionTitle(QStringLiteral("Podgląd protokołu")));
    // The document number is read from the draft, so before there is one a note says when the
    // number will come.
    if (state.draft()) {
        auto* number = new views::StatusPill(state.draft()->documentNumber(),
                                             views::StatusTone::info, Glyph::file);
        number->setObjectName(QStringLiteral("previewNumber"));
        layout->addWidget(number, 0, Qt::AlignLeft);
    } else {
        QLabel* pending = views::theme::makeLabel(
            QStringLiteral("Numer zostanie nadany po wskazaniu klienta i pojazdu."),
            TextRole::bodySmall);
        pending->setObjectName(QStringLiteral("previewNumberPending"));
        views::theme::setTone(pending, "muted");
        pending->setWordWrap(true);
        layout->addWidget(pending);
    }
    layout->addWidget(vehicleCard(state));
    layout->addWidget(clientCard(state));
    layout->addSpacing(8);
    layout->addWidget(new views::SectionTitle(QStringLiteral("Postęp dokumentacji")));
    auto* progress = new QVBoxLayout;
    // Without this the layout's default spacing would break the line that joins the circles.
    progress->setSpacing(0);
    for (int j = 0; j < kWizardStepCount; ++j) {
        progress->addWidget(new ProgressRow(state.kind(), j, state.step()));
    }
    layout->addLayout(progress);
    layout->addSpacing(8);
    layout->addWidget(new views::SectionTitle(QStringLiteral("Bezpieczeństwo dokumentu")));
    const std::array<std::pair<Glyph, const char*>, 3> bullets{{
        {Glyph::edit, "Podpis elektroniczny klienta na ekranie"},
        {Glyph::lock, "Dane i zdjęcia przechowywane lokalnie, bez chmury"},
        {Glyph::shield, "Zamknięty protokół jest niezmienialny"},
    }};
    // The texts are narrow literals with Polish letters, so they must be decoded as UTF-8.
    for (const auto& [glyph, text] : bullets) {
        layout->addWidget(new views::IconLabel(glyph, c::success, QString::fromUtf8(text)));
    }
    // Position 0 keeps the content above the stretch that the first call leaves in the column.
    column_->insertWidget(0, body_);
    // The panel may already be on screen, and a child added to a visible parent stays hidden until
    // it is shown.
    body_->show();
    // True only on the first call, when the body is the sole item. Later the stretch is still
    // there, the count is 2 and no second one is added. It keeps the content at the top when the
    // panel is taller.
    if (column_->count() == 1) {
        column_->addStretch(1);
    }
}

}  // namespace welmora::protocols
