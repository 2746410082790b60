#include "fleet/ui/ClientsPage.h"

#include "fleet/core/ClientRules.h"
#include "fleet/ui/ClientDetailsScreen.h"
#include "fleet/ui/ClientFormDialog.h"
#include "fleet/ui/FleetUi.h"
#include "fleet/ui/VehicleFormDialog.h"
#include "services/AppServices.h"
#include "store/records/Domain.h"
#include "views/async/Spawn.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/BatchedColumn.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/EmptyState.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/InitialsAvatar.h"
#include "views/widgets/SearchField.h"
#include "views/widgets/StaggeredEntrance.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

namespace {

QWidget* clientCard(services::AppServices& services, const store::Client& client, QWidget* page)
{
    auto* card = new views::SurfaceCard(nullptr, QMargins(16, 12, 16, 12));
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(new views::InitialsAvatar(client.fullName(), 40));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new views::ElidedLabel(client.fullName(), 1);
    name->setObjectName(QStringLiteral("clientName"));
    name->setFont(views::theme::font(TextRole::titleMedium));
    texts->addWidget(name);
    const QString contact = clientContactLine(client);
    auto* line = new views::ElidedLabel(
        contact.isEmpty() ? QStringLiteral("Brak danych kontaktowych") : contact, 1);
    line->setObjectName(QStringLiteral("contactLine"));
    QFont small = views::theme::font(TextRole::bodySmall);
    small.setItalic(contact.isEmpty());
    line->setFont(small);
    line->setColor(contact.isEmpty() ? c::textMuted : c::textSecondary);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    const QString document = client.idDocumentNumber().value_or(QString());
    if (!document.isEmpty()) {
        auto* pill =
            new views::StatusPill(QStringLiteral("Dok. ") + document, store::StatusTone::neutral);
        pill->setObjectName(QStringLiteral("documentPill"));
        row->addWidget(pill);
    }
    row->addWidget(new views::IconView(Glyph::chevronRight, c::textMuted, 18));
    card->body()->addLayout(row);
    const QString id = client.id();
    auto* tappable = new views::TappableCard(card, [&services, page, id] {
        views::spawn(page, ClientDetailsScreen::open(page, services, id));
    });
    tappable->setObjectName(QStringLiteral("clientCard"));
    return tappable;
}

}  // namespace

ClientsPage::ClientsPage(services::AppServices& services, QWidget* parent)
    : QWidget(parent), services_(services)
{
    setObjectName(QStringLiteral("clientsPage"));
    const ListPageFrame frame = addListPageFrame(
        this,
        listPageHeader(
            QStringLiteral("Klienci"), QStringLiteral("Osoby, którym wydajesz pojazdy zastępcze"),
            QStringLiteral("Nowy klient"), QStringLiteral("newClientButton"), Glyph::personPlus,
            [this] { onNewClient(); }, this),
        900, 14);
    stateBox_ = frame.stateBox;
    content_ = frame.content;
    QVBoxLayout* contentColumn = frame.contentColumn;
    auto* search =
        new views::SearchField(QStringLiteral("Szukaj po nazwisku, telefonie lub e-mailu…"));
    search->setObjectName(QStringLiteral("clientSearch"));
    connect(search, &views::SearchField::textChanged, this, [this](const QString& text) {
        search_ = text;
        rebuild();
    });
    contentColumn->addWidget(search);
    results_ = new QVBoxLayout;
    results_->setSpacing(8);
    contentColumn->addLayout(results_);
    cards_ = new views::BatchedColumn(frame.scroll, results_, kCardBatch, this);

    clients_ = services_.clients.watchAll(this);
    connect(clients_, &store::WatchBase::changed, this, [this] { rebuild(true); });
    rebuild();
}

std::size_t ClientsPage::builtCards() const
{
    return cards_->built();
}

void ClientsPage::onNewClient()
{
    openNewRecordForm<ClientFormDialog>(this, services_);
}

void ClientsPage::rebuild(bool keepDepth)
{
    const std::size_t depth = keepDepth ? cards_->keptDepth() : 0;
    clearLayout(stateBox_);
    clearLayout(results_);
    content_->hide();
    if (views::addPendingState(stateBox_, *clients_, clients_->hasData(),
                               QStringLiteral("Nie udało się wczytać listy klientów."),
                               QStringLiteral("clientsError"))) {
        return;
    }
    const std::vector<store::Client>& all = clients_->value();
    if (all.empty()) {
        showAddFirst(stateBox_,
                     {Glyph::clients, QStringLiteral("Nie masz jeszcze żadnych klientów"),
                      QStringLiteral("Tu pojawią się osoby, którym wydajesz pojazdy zastępcze. "
                                     "Klienta możesz też dodać w trakcie tworzenia protokołu "
                                     "wydania."),
                      QStringLiteral("Dodaj pierwszego klienta"), QStringLiteral("addFirstClient"),
                      QStringLiteral("clientsEmpty")},
                     [this] { onNewClient(); });
        return;
    }
    content_->show();
    const QString query = store::trimmed(search_).toLower();
    shown_.clear();
    for (const store::Client& client : all) {
        if (query.isEmpty() || matchesClientSearch(client, query)) {
            shown_.push_back(client);
        }
    }
    cards_->reset(
        shown_.size(),
        [this](std::size_t i, int inBatch) -> QWidget* {
            return new views::StaggeredEntrance(inBatch, clientCard(services_, shown_[i], this));
        },
        depth);
    if (shown_.empty()) {
        auto* none = new views::EmptyState(
            Glyph::search, QStringLiteral("Brak wyników"),
            QStringLiteral("Żaden klient nie pasuje do \"") + search_ +
                QStringLiteral("\". Sprawdź pisownię lub wyczyść wyszukiwanie."));
        none->setObjectName(QStringLiteral("noResults"));
        results_->addSpacing(24);
        results_->addWidget(none);
    }
}

}  // namespace welmora::fleet
