/*
 * Shows audit events in a card that moves between four states: a spinner until the first delivery,
 * an error in place of the card, a hint when there are no events, and one row per event. The
 * constructor builds the fixed parts and the spinner, then registers a listener that does all
 * later changes. Card and error slot are never meant to be seen together, so each path through the
 * listener hides one and shows the other. Content is not updated in place but built anew for each
 * delivery.
 */
#include "shell/dashboard/RecentActivityPanel.h"

#include "services/AppServices.h"
#include "shell/dashboard/ContentSlot.h"
#include "shell/dashboard/DashboardFigures.h"
#include "shell/dashboard/DashboardWidgets.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/SurfaceCard.h"
#include "views/widgets/TextHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace welmora::shell {

namespace c = views::theme::colors;
using views::icons::Glyph;

namespace {

// An erasure gets a shield in the warning colour, and every other action a check mark in the
// success colour. The caller passes `now` in, so that all rows of one list are timed against the
// same moment.
QWidget* activityRow(const store::AuditEvent& event, const store::DateTime& now)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("activityRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 7, 0, 7);
    layout->setSpacing(12);
    const bool erased = event.action() == store::AuditAction::erased;
    auto* icon = new views::IconView(erased ? Glyph::shield : Glyph::checkCircle,
                                     erased ? c::warning : c::success, 17);
    icon->setFilled(true);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* label = new views::ElidedLabel(views::auditActionLabel(event.action()));
    label->setObjectName(QStringLiteral("activityLabel"));
    label->setFont(views::theme::fontPx(13.5, QFont::DemiBold));
    label->setColor(c::text);
    texts->addWidget(label);
    // Missing and empty details are treated alike: no second label is made, so the row has no
    // blank line.
    if (event.details() && !event.details()->isEmpty()) {
        auto* details = new views::ElidedLabel(*event.details());
        details->setObjectName(QStringLiteral("activityDetails"));
        details->setFont(views::theme::fontPx(12.5));
        details->setColor(c::textMuted);
        texts->addWidget(details);
    }
    // The texts take all the spare width, which puts the time at the right edge of the row.
    layout->addLayout(texts, 1);
    layout->addSpacing(-4);
    QLabel* time = plainLabel(formatActivityTime(event.timestamp(), now),
                              views::theme::fontPx(11.5), c::textMuted);
    time->setObjectName(QStringLiteral("activityTime"));
    layout->addWidget(time, 0, Qt::AlignTop);
    return row;
}

}  // namespace

RecentActivityPanel::RecentActivityPanel(services::AppServices& services,
                                         store::Watch<std::vector<store::AuditEvent>>* events,
                                         QWidget* parent)
    : QWidget(parent), services_(services), slot_(new ContentSlot)
{
    setObjectName(QStringLiteral("recentActivityPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new views::SurfaceCard(nullptr, 20);
    card->body()->setSpacing(0);
    auto* all = new QPushButton(QStringLiteral("Zobacz wszystko"));
    all->setObjectName(QStringLiteral("activitySeeAll"));
    views::theme::setVariant(all, "text");
    all->setCursor(Qt::PointingHandCursor);
    connect(all, &QPushButton::clicked, this, [this] { services_.navigationRequest.set(6); });
    card->body()->addWidget(
        new views::SectionHeader(Glyph::history, QStringLiteral("Ostatnia aktywność"), {}, all));
    card->body()->addSpacing(8);
    card->body()->addWidget(slot_);
    // Keeps the content at the top when the card is given more height than it needs.
    card->body()->addStretch(1);
    // Slot and card become children of the panel through the outer layout, so the pointers the
    // listener captures stay valid as long as the panel exists.
    auto* errorSlot = new ContentSlot;
    outer->addWidget(card);
    outer->addWidget(errorSlot);

    auto* spinner = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinner);
    spinnerLayout->setContentsMargins(0, 24, 0, 24);
    spinnerLayout->addWidget(new views::BusyIndicator(24, 2.5), 0, Qt::AlignHCenter);
    spinner->setObjectName(QStringLiteral("activityLoading"));
    // Set before the listener is registered, so that a delivery replaces the spinner and not the
    // other way round.
    slot_->setContent(spinner);

    events->listen(
        this, [this, card, errorSlot](const store::Watch<std::vector<store::AuditEvent>>& w) {
            // The error is checked first and returns before value() is read. slot_ keeps its old
            // content behind the hidden card until a delivery without an error replaces it.
            if (w.hasError()) {
                card->hide();
                errorSlot->setContent(
                    panelError(QStringLiteral("Nie udało się wczytać aktywności."), w.errorText()));
                errorSlot->show();
                return;
            }
            // Undoes an earlier error: the message is dropped and the card comes back. On a first
            // delivery there is nothing to undo and the calls do no harm. From here on the code
            // counts on the watch having a value.
            errorSlot->setContent(nullptr);
            errorSlot->hide();
            card->show();
            if (w.value().empty()) {
                QLabel* empty = plainLabel(
                    QStringLiteral(
                        "Tu pojawi się historia: zamknięcia protokołów, korekty i kopie zapasowe."),
                    views::theme::fontPx(12.5), c::textMuted);
                empty->setObjectName(QStringLiteral("activityEmpty"));
                empty->setWordWrap(true);
                empty->setContentsMargins(0, 16, 0, 16);
                slot_->setContent(empty);
                return;
            }
            auto* list = new QWidget;
            auto* rows = new QVBoxLayout(list);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(0);
            // Read once per delivery, so the times shown stay as they are until the next one
            // arrives.
            const store::DateTime now = services_.clock.nowLocal();
            // Rows keep the order of the delivered list; neither sorting nor a limit is applied
            // here.
            for (const store::AuditEvent& event : w.value()) {
                rows->addWidget(activityRow(event, now));
            }
            slot_->setContent(list);
        });
}

}  // namespace welmora::shell
