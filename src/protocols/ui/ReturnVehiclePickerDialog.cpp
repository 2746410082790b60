/*
 * Lists the open handovers so that the user can pick the car that is coming back. The dialog makes
 * one row per protocol; a row works out its due state and colours from the protocol at once, then
 * loads client and vehicle in a coroutine and fills in the placeholders. Opening the details or
 * the return wizard is spawned from the row and does not pop the dialog; the close button does
 * that. Rows hold the services by reference, so these must outlive them.
 */
#include "protocols/ui/ReturnVehiclePickerDialog.h"

#include "services/AppServices.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"
#include "views/widgets/TextHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace welmora::protocols {

namespace c = views::theme::colors;
using store::ReturnDue;
using views::icons::Glyph;

namespace {

// 24 h × 3600 s × 1,000,000 µs, to match microsSinceEpoch(). The value does not fit in 32 bits.
constexpr qint64 kDayMicros = 86'400'000'000;

QColor accentOf(ReturnDue due)
{
    switch (due) {
    case ReturnDue::unset:
        return c::textMuted;
    case ReturnDue::ok:
        return c::accent;
    case ReturnDue::soon:
        return c::warning;
    // Overdue leaves the switch for the return below, so every path returns a colour. With no
    // default here, compilers that warn about unhandled enumerators can point out a new state.
    case ReturnDue::overdue:
        break;
    }
    return c::error;
}

views::StatusTone toneOf(ReturnDue due)
{
    switch (due) {
    case ReturnDue::soon:
        return views::StatusTone::warning;
    case ReturnDue::overdue:
        return views::StatusTone::danger;
    // Unset and ok share the neutral pill; the card's accent tells them apart.
    default:
        return views::StatusTone::neutral;
    }
}

// The empty rounded box that stands for the plate until the vehicle is read.
class PlateGap : public QWidget {
public:
    PlateGap() { setFixedSize(96, 34); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c::border, 1));
        p.setBrush(c::surface);
        // The half pixel inset puts the 1 px pen on pixel centres: the 96 px width is drawn from
        // 0.5 to 95.5, so the border is not cut at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
};

// One open handover: its car, its client, how long it has been out or when it
// is due, and "Przyjmij zwrot". A tap elsewhere on the line opens the protocol.
class OpenHandoverRow : public QWidget {
public:
    OpenHandoverRow(services::AppServices& services, store::Protocol protocol)
        : services_(services), protocol_(std::move(protocol))
    {
        setObjectName(QStringLiteral("openHandoverRow"));
        // Read once when the row is made, so the accent, the pill and its text agree; they are not
        // updated while the row stays open.
        const store::DateTime now = services.clock.nowLocal();
        const ReturnDue due = views::returnDueOf(protocol_.expectedReturnAt(), now);
        // Without an agreed date the pill tells how long the car has been out, from the finalising
        // time or, if that is missing, from creation.
        const QString dueText =
            due == ReturnDue::unset
                ? timeOutText(protocol_.finalizedAt().value_or(protocol_.createdAt()), now)
                : views::describeReturnDue(protocol_.expectedReturnAt(), now);

        auto* card = new views::SurfaceCard(nullptr, QMargins(14, 12, 14, 12), accentOf(due));
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        card->body()->addLayout(row);
        plateSlot_ = new QHBoxLayout;
        plateSlot_->setContentsMargins(0, 0, 0, 0);
        plateGap_ = new PlateGap;
        plateSlot_->addWidget(plateGap_);
        row->addLayout(plateSlot_);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        registration_ = new views::ElidedLabel(QStringLiteral("…"));
        registration_->setObjectName(QStringLiteral("openHandoverRegistration"));
        registration_->setFont(views::theme::fontPx(14, QFont::DemiBold));
        client_ = new views::ElidedLabel(QStringLiteral("u klienta: …"));
        client_->setObjectName(QStringLiteral("openHandoverClient"));
        client_->setColor(c::textSecondary);
        texts->addStretch(1);
        texts->addWidget(registration_);
        texts->addWidget(client_);
        texts->addStretch(1);
        row->addLayout(texts, 1);
        // The pill over the button, so that the names keep their room in 520 px.
        auto* actions = new QVBoxLayout;
        actions->setSpacing(6);
        auto* pill = new views::StatusPill(
            dueText, toneOf(due), due == ReturnDue::overdue ? Glyph::warning : Glyph::clock);
        pill->setObjectName(QStringLiteral("openHandoverDue"));
        actions->addWidget(pill, 0, Qt::AlignRight);
        auto* take = new QPushButton(QStringLiteral("Przyjmij zwrot"));
        take->setObjectName(QStringLiteral("openHandoverReturn"));
        views::theme::setVariant(take, "outlined");
        take->setCursor(Qt::PointingHandCursor);
        actions->addWidget(take, 0, Qt::AlignRight);
        row->addLayout(actions);

        auto* tappable = new views::TappableCard(card, [this] {
            views::spawn(this,
                         services_.protocolEntrances().openProtocolDetails(this, protocol_.id()));
        });
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(tappable);
        connect(take, &QPushButton::clicked, this, [this] {
            views::spawn(this,
                         services_.protocolEntrances().openReturnWizard(this, protocol_.id()));
        });
        // Started last, because a QCoro task runs at once up to its first suspension and
        // loadParties() writes to the labels and the plate slot built above.
        views::spawn(this, loadParties());
    }

private:
    QCoro::Task<void> loadParties()
    {
        // The row may be destroyed while the load is running; self tells whether members may still
        // be touched after the wait.
        QPointer<OpenHandoverRow> self(this);
        std::optional<std::pair<store::Client, store::Vehicle>> parties;
        try {
            parties = co_await services_.protocols.getClientAndVehicle(protocol_);
        } catch (...) {
            // Shown as "—"; the line still opens the protocol and its return.
        }
        if (!self) {
            co_return;
        }
        // Empty after a failed load, as the catch above swallows the exception. The dashes replace
        // the dots of the loading state, and the gap stays where the plate would be.
        if (!parties) {
            registration_->setText(QStringLiteral("—"));
            client_->setText(QStringLiteral("u klienta: —"));
            co_return;
        }
        registration_->setText(parties->second.registrationNumber());
        client_->setText(QStringLiteral("u klienta: ") + parties->first.fullName());
        auto* plate = new views::RegistrationPlateBadge(parties->second.registrationNumber());
        plate->setObjectName(QStringLiteral("openHandoverPlate"));
        // The gap's layout item comes back to us: ours to delete.
        delete plateSlot_->replaceWidget(plateGap_, plate);
        // Replacing took the gap out of the layout only; it is still a child widget and would stay
        // visible at its old place.
        plateGap_->deleteLater();
        plateGap_ = nullptr;
    }

    services::AppServices& services_;
    store::Protocol protocol_;
    QHBoxLayout* plateSlot_;
    QWidget* plateGap_;
    views::ElidedLabel* registration_;
    views::ElidedLabel* client_;
};

}  // namespace

QString timeOutText(const store::DateTime& handedOver, const store::DateTime& now)
{
    // Integer division drops the started day: 30 hours are 108,000,000,000 µs, which gives 1 and
    // "od wczoraj"; 71 hours give 2 and "od 2 dni".
    const qint64 days = (now.microsSinceEpoch() - handedOver.microsSinceEpoch()) / kDayMicros;
    if (days == 0) {
        return QStringLiteral("wydane dziś");
    }
    if (days == 1) {
        return QStringLiteral("od wczoraj");
    }
    return QStringLiteral("od %1 dni").arg(days);
}

ReturnVehiclePickerDialog::ReturnVehiclePickerDialog(services::AppServices& services,
                                                     std::vector<store::Protocol> openHandovers,
                                                     QWidget* parent)
    : QWidget(parent), handovers_(std::move(openHandovers))
{
    setObjectName(QStringLiteral("returnVehiclePicker"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    QLabel* title = views::theme::makeLabel(QStringLiteral("Który pojazd wraca?"),
                                            views::theme::TextRole::dialogTitle);
    title->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(title);

    auto* list = new QWidget;
    list->setFixedWidth(kContentWidth);
    auto* lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    // Goes through the member, since the parameter was moved from in the initialiser list.
    for (const store::Protocol& protocol : handovers_) {
        lines->addWidget(new OpenHandoverRow(services, protocol));
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("returnPickerList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows are in the list before its size hint is read below: a hint of 300 px becomes the
    // minimum height as it is, one of 900 px gives 420, and what does not fit scrolls.
    scroll->setWidget(list);
    // As tall as its lines; the dialog's card limits it to the window.
    scroll->setMinimumHeight(std::min(list->sizeHint().height(), 420));
    // 12 px wider than the lines, 532 against 520, which leaves a strip beside them for the
    // vertical scroll bar.
    scroll->setFixedWidth(kContentWidth + 12);
    layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Zamknij"));
    close->setObjectName(QStringLiteral("returnPickerClose"));
    views::theme::setVariant(close, "text");
    close->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, [this] { views::popNoResult(this); });
}

}  // namespace welmora::protocols
