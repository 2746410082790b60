/*
 * Shows the returns and drafts that need attention as one card, and keeps it in step with two
 * watches. Each delivery runs rebuild(), which picks an error panel, a loading card or the list,
 * and boils the list down to a key so that an unchanged one stops there. A changed list goes to
 * showEntries(), which reuses the card and the items still wanted and builds the rest. The card_,
 * header_, body_, empty_, more_ and items_ pointers all refer to widgets inside the card in slot_,
 * so they must be cleared through dropCard() whenever that card is replaced.
 */
#include "shell/dashboard/AttentionPanel.h"

#include "services/AppServices.h"
#include "services/ProtocolParties.h"
#include "shell/dashboard/ContentSlot.h"
#include "shell/dashboard/DashboardFigures.h"
#include "shell/dashboard/DashboardWidgets.h"
#include "shell/dashboard/LoadingCard.h"
#include "shell/dashboard/ProtocolListTally.h"
#include "views/async/Spawn.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/EmptyState.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"
#include "views/widgets/TextHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace welmora::shell {

namespace c = views::theme::colors;
using views::icons::Glyph;

namespace {

// How one kind of entry looks. The colour goes both to the item's card and to its detail line; the
// other three fields make up the pill.
struct AttentionLook {
    QColor colour;
    views::StatusTone tone;
    const char* badge;
    Glyph glyph;
};

// Drafts leave the switch and take the final return, which also serves as the answer for a value
// outside the listed kinds.
AttentionLook lookOf(AttentionKind kind)
{
    switch (kind) {
    case AttentionKind::overdueReturn:
        return {c::error, views::StatusTone::danger, "Po terminie", Glyph::warning};
    case AttentionKind::returnSoon:
        return {c::warning, views::StatusTone::warning, "Wkrótce", Glyph::clock};
    case AttentionKind::draft:
        break;
    }
    return {c::warning, views::StatusTone::warning, "Wymaga działania", Glyph::clock};
}

// The registration, a dot and the client's name on one line. The name gives
// way first: the registration is shortened only once the name is down to its
// ellipsis. Each label that is shortened has its whole text as its tooltip.
class RegistrationAndClient : public QWidget {
public:
    // Takes the three labels over as children and places them by hand. There is no layout here, so
    // the size hints, resizeEvent() and event() together do the work of one.
    RegistrationAndClient(views::ElidedLabel* registration, QLabel* separator,
                          views::ElidedLabel* client)
        : registration_(registration), separator_(separator), client_(client)
    {
        registration_->setParent(this);
        separator_->setParent(this);
        client_->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        return {registration_->sizeHint().width() + separator_->sizeHint().width() +
                    client_->sizeHint().width(),
                lineHeight()};
    }
    // Only the two elided labels can shrink; the separator counts with its full width here too, as
    // place() gives it that width in every case.
    QSize minimumSizeHint() const override
    {
        return {registration_->minimumSizeHint().width() + separator_->sizeHint().width() +
                    client_->minimumSizeHint().width(),
                lineHeight()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }
    bool event(QEvent* event) override
    {
        // A new text in one of the labels.
        if (event->type() == QEvent::LayoutRequest) {
            // Without a layout, the children's LayoutRequest ends up at this widget.
            // updateGeometry() passes the new hints on to the layout around it, and place() is
            // called as well because the widget's own size may stay the same, in which case no
            // resize event would follow.
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }

private:
    int lineHeight() const
    {
        return std::max({registration_->sizeHint().height(), separator_->sizeHint().height(),
                         client_->sizeHint().height()});
    }

    // Shares out the width. Say the dot takes 20, the registration wants 80 and both minimums are
    // 15. At width 200 the room is 180, so the registration gets its 80 and the client 100. At
    // width 100 the room is 80, so the registration gets 65 and the client its minimum of 15.
    // Below that the registration stays at 15 and the client shrinks towards 0.
    void place()
    {
        const int h = height();
        const int dot = separator_->sizeHint().width();
        const int room = std::max(0, width() - dot);
        const int wanted = registration_->sizeHint().width();
        const int least = registration_->minimumSizeHint().width();
        const int plate =
            std::min(wanted, std::max(least, room - client_->minimumSizeHint().width()));
        registration_->setGeometry(0, 0, plate, h);
        separator_->setGeometry(plate, 0, dot, h);
        client_->setGeometry(plate + dot, 0, std::max(0, room - plate), h);
    }

    views::ElidedLabel* registration_;
    QLabel* separator_;
    views::ElidedLabel* client_;
};

// Builds one tappable item. The entry is only borrowed for the call, so what the tap needs later
// is copied out of it, while services is captured by reference and has to outlive the item.
QWidget* attentionItem(services::AppServices& services, const AttentionEntry& entry,
                       services::ProtocolParties& parties, const store::DateTime& now)
{
    const AttentionLook look = lookOf(entry.kind);
    // A draft gets a fixed sentence; a return is described relative to now. That text ages, which
    // is why itemKey() includes it.
    const QString second = entry.kind == AttentionKind::draft
                               ? QStringLiteral("Dokumentacja niedokończona")
                               : views::describeReturnDue(entry.protocol.expectedReturnAt(), now);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The ellipsis stands in both labels until the callback given to follow() below sets the
    // registration and the client's name.
    auto* registration = new views::ElidedLabel(QStringLiteral("…"));
    registration->setObjectName(QStringLiteral("attentionRegistration"));
    registration->setFont(views::theme::fontPx(13.5, QFont::Bold));
    registration->setColor(c::text);
    auto* separator = plainLabel(QStringLiteral("  ·  "), views::theme::fontPx(13.5), c::textMuted);
    auto* client = new views::ElidedLabel(QStringLiteral("…"));
    client->setObjectName(QStringLiteral("attentionClient"));
    client->setFont(views::theme::fontPx(13.5));
    client->setColor(c::textMuted);
    texts->addWidget(new RegistrationAndClient(registration, separator, client));
    auto* line = new views::ElidedLabel(second);
    line->setObjectName(QStringLiteral("attentionDetail"));
    line->setFont(views::theme::fontPx(12.5));
    line->setColor(look.colour);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    auto* pill = new views::StatusPill(QString::fromUtf8(look.badge), look.tone, look.glyph);
    pill->setObjectName(QStringLiteral("attentionBadge"));
    row->addWidget(pill, 0, Qt::AlignVCenter);

    // The callback writes straight into two labels that live inside content, so it must not run
    // once content is gone.
    parties.follow(content, entry.protocol,
                   [registration, client](const services::ProtocolParties::Fetch& fetch) {
                       registration->setText(services::ProtocolParties::registrationText(fetch));
                       client->setText(services::ProtocolParties::clientNameText(fetch));
                   });
    auto* card = new views::SurfaceCard(content, QMargins(16, 12, 16, 12), look.colour);
    const QString id = entry.protocol.id();
    const bool isReturn = entry.kind != AttentionKind::draft;
    // The card is handed to the screen that opens and to spawn(), and it lives inside the tappable
    // widget. Returns lead to the return wizard, drafts to the protocol's details.
    auto* tappable = new views::TappableCard(card, [&services, card, id, isReturn] {
        services::ProtocolEntrances& screens = services.protocolEntrances();
        views::spawn(card, isReturn ? screens.openReturnWizard(card, id)
                                    : screens.openProtocolDetails(card, id));
    });
    tappable->setObjectName(QStringLiteral("attentionItem"));
    return tappable;
}

// What an item shows besides its parties: a change of it makes a new item.
QString itemKey(const AttentionEntry& entry, const store::DateTime& now)
{
    // The parties are left out because follow() updates their labels in place. The kind is in the
    // key since the same protocol can go from soon to overdue, which changes the colour, the badge
    // and the icon.
    const Protocol& p = entry.protocol;
    return p.id() + QLatin1Char(' ') + QString::number(int(entry.kind)) + QLatin1Char(' ') +
           views::describeReturnDue(p.expectedReturnAt(), now);
}

}  // namespace

// The services, the parties and both watches are kept as references or plain pointers, so they
// have to outlive the panel. The slot is put in the layout before the first rebuild(), which fills
// it from whatever the watches hold already; later deliveries come through the two listeners.
AttentionPanel::AttentionPanel(services::AppServices& services, ProtocolsWatch* openHandovers,
                               ProtocolsWatch* protocols, std::shared_ptr<ProtocolListTally> tally,
                               services::ProtocolParties& parties, QWidget* parent)
    : QWidget(parent),
      services_(services),
      open_(openHandovers),
      protocols_(protocols),
      tally_(std::move(tally)),
      parties_(parties),
      slot_(new ContentSlot(this))
{
    setObjectName(QStringLiteral("attentionPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slot_);
    rebuild();
    open_->listen(this, [this](const ProtocolsWatch&) { rebuild(); });
    protocols_->listen(this, [this](const ProtocolsWatch&) { rebuild(); });
}

void AttentionPanel::rebuild()
{
    // An error in either watch replaces the whole list, even if the other one has data, since half
    // a list could pass for a complete one. When both fail, the text of the open handovers is
    // shown.
    if (open_->hasError() || protocols_->hasError()) {
        // With the old key left in place, a recovery to the same list would count as already shown
        // and the error would stay on screen. A list's key starts with its count, as in "0|", so
        // it cannot equal the cleared one.
        shownKey_.clear();
        dropCard();
        slot_->setContent(
            panelError(QStringLiteral("Nie udało się wczytać listy \"Wymaga uwagi\"."),
                       open_->hasError() ? open_->errorText() : protocols_->errorText()));
        return;
    }
    if (!open_->hasData() || !protocols_->hasData()) {
        shownKey_.clear();
        // A loading card that is already up is kept, so repeated deliveries without data do not
        // replace it with a new one.
        if (!qobject_cast<LoadingCard*>(slot_->content())) {
            dropCard();
            slot_->setContent(new LoadingCard);
        }
        return;
    }
    // One moment is used for choosing, keying and describing the entries, so that the key and the
    // items built from it agree.
    const store::DateTime now = services_.clock.nowLocal();
    // The drafts of the whole list, as attentionEntries would pick them.
    const std::vector<AttentionEntry> entries = attentionEntries(
        open_->value(), tally_->figuresOf(protocols_->sharedValue(), now).drafts, now);
    // The full count is part of the key because the footer depends on it: going from 7 entries to
    // 8 can leave the five visible items alone and still turn "+ 2" into "+ 3".
    QString key = QStringLiteral("%1|").arg(entries.size());
    for (size_t i = 0; i < entries.size() && i < size_t(kShown); ++i) {
        key += itemKey(entries[i], now) + QLatin1Char('|');
    }
    key += attentionSummary(entries);
    if (key == shownKey_) {
        return;
    }
    shownKey_ = key;
    showEntries(entries, now);
}

// Only forgets the card; nothing is deleted here. The widgets are the card's descendants and go
// with it when the next setContent() replaces it, so a caller must follow up with new content.
void AttentionPanel::dropCard()
{
    card_ = nullptr;
    header_ = nullptr;
    body_ = nullptr;
    empty_ = nullptr;
    more_ = nullptr;
    items_.clear();
}

void AttentionPanel::showEntries(const std::vector<AttentionEntry>& entries,
                                 const store::DateTime& now)
{
    const QString summary = attentionSummary(entries);
    // True when exactly one of the two holds: there is no description label, or the summary is
    // empty. A header without a label that now has a summary to show is one such case.
    if (card_ && (header_->descriptionLabel() == nullptr) != summary.isEmpty()) {
        dropCard();  // the header gains or loses its line: a new card
    }
    if (!card_) {
        auto* card = new views::SurfaceCard(nullptr, 20);
        card->setObjectName(QStringLiteral("attentionCard"));
        card->body()->setSpacing(8);
        auto* all = new QPushButton(QStringLiteral("Zobacz wszystko"));
        all->setObjectName(QStringLiteral("attentionSeeAll"));
        views::theme::setVariant(all, "text");
        all->setCursor(Qt::PointingHandCursor);
        // With the card as context object the connection ends with the card, so a replaced card's
        // button cannot call back into the panel.
        connect(all, &QPushButton::clicked, card, [this] { services_.navigationRequest.set(1); });
        header_ =
            new views::SectionHeader(Glyph::warning, QStringLiteral("Wymaga uwagi"), summary, all);
        header_->setObjectName(QStringLiteral("attentionHeader"));
        card->body()->addWidget(header_);
        body_ = card->body();
        card_ = card;
        // Replaces whatever the slot held, be it the loading card, an error panel or the former
        // card together with its items.
        slot_->setContent(card);
    }
    if (header_->descriptionLabel()) {
        header_->descriptionLabel()->setText(summary);
    }
    // Everything below the header out of the column; kept items go back in.
    while (body_->count() > 1) {
        // takeAt() hands over the layout's item, not the widget. Deleting it leaves the widget
        // alive as a child of the card, ready to be added again below. Index 0 is the header and
        // stays.
        delete body_->takeAt(1);
    }
    if (entries.empty() && !empty_) {
        auto* empty = new views::EmptyState(
            Glyph::checkCircle, QStringLiteral("Wszystko pod kontrolą"),
            QStringLiteral("Żaden zwrot nie jest przeterminowany ani pilny, a wszystkie protokoły "
                           "są dokończone."));
        empty->setObjectName(QStringLiteral("attentionEmpty"));
        empty->setContentsMargins(0, 16, 0, 16);
        empty_ = empty;
    } else if (!entries.empty() && empty_) {
        // Deletes the widget and clears the pointer in one step, so that the check below does not
        // add a deleted widget to the column.
        delete std::exchange(empty_, nullptr);
    }
    if (empty_) {
        body_->addWidget(empty_);
    }
    QHash<QString, QWidget*> kept;
    for (size_t i = 0; i < entries.size() && i < size_t(kShown); ++i) {
        const QString key = itemKey(entries[i], now);
        // take() removes a reused item from items_, so what is left there after the loop is no
        // longer shown and can be deleted. Adding old and new items alike in the order of entries
        // also moves a kept item whose place has changed.
        QWidget* item = items_.take(key);
        if (!item) {
            item = attentionItem(services_, entries[i], parties_, now);
        }
        body_->addWidget(item);
        kept.insert(key, item);
    }
    qDeleteAll(items_);
    items_ = std::move(kept);
    // The footer counts only what does not fit: 8 entries with 5 shown give "+ 3". At 5 or fewer
    // it is removed.
    if (entries.size() > size_t(kShown)) {
        const QString text =
            QStringLiteral("+ %1 więcej — zobacz pełną listę").arg(entries.size() - size_t(kShown));
        if (!more_) {
            more_ = plainLabel(text, views::theme::fontPx(12.5), c::textMuted);
            more_->setObjectName(QStringLiteral("attentionMore"));
        }
        more_->setText(text);
        body_->addWidget(more_);
    } else if (more_) {
        delete std::exchange(more_, nullptr);
    }
}

}  // namespace welmora::shell
