#include "protocols/ui/ProtocolTile.h"

#include "protocols/core/ProtocolListRules.h"
#include "services/AppServices.h"
#include "views/async/Spawn.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace welmora::protocols {

namespace {

using views::icons::Glyph;
using views::theme::TextRole;

const QColor kIssueColour(0x3B, 0x82, 0xF6);
const QColor kReturnColour(0x34, 0xD3, 0x99);
const QColor kMutedColour(0x7C, 0x84, 0x96);

// The kind's icon on a square tinted in the kind's colour.
class KindSquare : public QWidget {
public:
    KindSquare(Glyph glyph, const QColor& colour, QWidget* parent)
        : QWidget(parent), glyph_(glyph), colour_(colour)
    {
        setFixedSize(38, 38);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = colour_;
        tint.setAlphaF(0.14);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 9, 9);
        p.fillPath(box, tint);
        views::icons::paint(p, QRectF(9.5, 9.5, 19, 19), glyph_, colour_);
    }

private:
    Glyph glyph_;
    QColor colour_;
};

}  // namespace

ProtocolTile::ProtocolTile(services::AppServices& services, store::Protocol protocol,
                           services::ProtocolParties& parties, QWidget* parent)
    : QWidget(parent), protocol_(std::move(protocol))
{
    setObjectName(QStringLiteral("protocolTile"));
    const bool issue = protocol_.kind() == store::ProtocolKind::issue;
    const bool draft = protocol_.status() == store::ProtocolStatus::draft;
    const QColor kindColour = issue ? kIssueColour : kReturnColour;

    auto* card = new views::SurfaceCard(nullptr, QMargins(20, 16, 20, 16), kindColour);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(new KindSquare(issue ? Glyph::upload : Glyph::download, kindColour, card), 0,
                   Qt::AlignVCenter);
    row->addSpacing(16);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* number = new views::ElidedLabel(protocol_.documentNumber(), 1, card);
    number->setObjectName(QStringLiteral("tileNumber"));
    QFont numberFont = views::theme::font(TextRole::titleMedium);
    numberFont.setWeight(QFont::Bold);
    numberFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.1);
    number->setFont(numberFont);
    texts->addWidget(number);
    auto* second = new QHBoxLayout;
    second->setSpacing(0);
    plateBox_ = new QHBoxLayout;
    plateBox_->setSpacing(0);
    second->addLayout(plateBox_);
    detail_ = new views::ElidedLabel(QString(), 1, card);
    detail_->setObjectName(QStringLiteral("tileDetail"));
    detail_->setFont(views::theme::font(TextRole::bodySmall));
    detail_->setColor(kMutedColour);
    second->addWidget(detail_, 1, Qt::AlignVCenter);
    texts->addLayout(second);
    row->addLayout(texts, 1);

    row->addSpacing(16);
    auto* kind = new views::StatusPill(issue ? QStringLiteral("Wydanie") : QStringLiteral("Zwrot"),
                                       issue ? store::StatusTone::info : store::StatusTone::success,
                                       std::nullopt, card);
    kind->setObjectName(QStringLiteral("tileKind"));
    row->addWidget(kind, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    auto* state =
        new views::StatusPill(draft ? QStringLiteral("Szkic") : QStringLiteral("Zamknięty"),
                              draft ? store::StatusTone::warning : store::StatusTone::neutral,
                              draft ? Glyph::edit : Glyph::lock, card);
    state->setObjectName(QStringLiteral("tileState"));
    row->addWidget(state, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addWidget(new views::IconView(Glyph::chevronRight, kMutedColour, 17, card), 0,
                   Qt::AlignVCenter);
    card->body()->addLayout(row);

    const QString id = protocol_.id();
    auto* tappable = new views::TappableCard(card, [this, &services, id] {
        views::spawn(this, services.protocolEntrances().openProtocolDetails(this, id));
    });
    tappable->setObjectName(QStringLiteral("protocolTileCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(tappable);

    connect(&parties, &services::ProtocolParties::settled, this,
            [this, &parties](const QString& settled) {
                if (settled == protocol_.id()) {
                    showParties(parties.request(protocol_));
                }
            });
    showParties(parties.request(protocol_));
}

void ProtocolTile::showParties(const services::ProtocolParties::Fetch& fetch)
{
    using State = services::ProtocolParties::Fetch::State;
    const PartiesLook look = fetch.state == State::pending  ? PartiesLook::pending
                             : fetch.state == State::failed ? PartiesLook::failed
                                                            : PartiesLook::ready;
    detail_->setText(tileDetailLine(
        tileClientText(look, fetch.client ? fetch.client->fullName() : QString()), protocol_));
    if (fetch.vehicle && !plate_) {
        plate_ = new views::RegistrationPlateBadge(fetch.vehicle->registrationNumber(), true, this);
        plate_->setObjectName(QStringLiteral("tilePlate"));
        plateBox_->addWidget(plate_, 0, Qt::AlignVCenter);
        plateBox_->addSpacing(12);
    }
}

QString ProtocolTile::detailText() const
{
    return detail_->text();
}

QString ProtocolTile::plateText() const
{
    return plate_ ? plate_->displayText() : QString();
}

}  // namespace welmora::protocols
