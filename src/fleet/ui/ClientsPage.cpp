/*
 * Shows the searchable client list and chooses between three looks of the page: pending, empty and
 * content. refresh() makes that choice; it runs at construction, on each change signalled by the
 * watch and when the search pause ends. Each run derives the look and the rows anew from clients_
 * and search_, so no row is added or removed singly. Opening a card starts the details screen,
 * while the header button and the empty look both lead to onNewClient().
 */
#include "fleet/ui/ClientsPage.h"

#include "fleet/core/ClientRules.h"
#include "fleet/ui/AddFirstState.h"
#include "fleet/ui/ClientCardList.h"
#include "fleet/ui/ClientDetailsScreen.h"
#include "fleet/ui/ClientFormDialog.h"
#include "fleet/ui/ListPageFrame.h"
#include "fleet/ui/NewRecordForm.h"
#include "fleet/ui/VehicleFormDialog.h"
#include "services/AppServices.h"
#include "store/records/Domain.h"
#include "views/async/Spawn.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/CardGridView.h"
#include "views/widgets/DetailsFrame.h"
#include "views/widgets/EmptyState.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/SearchField.h"
#include "views/widgets/TabOrder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

namespace {

constexpr int kSearchPauseMs = 150;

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
    // Hidden until refresh() finds at least one client, so the search field is not offered over an
    // empty or loading list.
    content_->hide();
    QVBoxLayout* contentColumn = frame.contentColumn;
    auto* search =
        new views::SearchField(QStringLiteral("Szukaj po nazwisku, telefonie lub e-mailu…"));
    search->setObjectName(QStringLiteral("clientSearch"));
    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    // Each keystroke restarts the single-shot timer: keys at 0, 100 and 200 ms give one refresh at
    // about 350 ms.
    searchTimer_->setInterval(kSearchPauseMs);
    connect(searchTimer_, &QTimer::timeout, this, &ClientsPage::refresh);
    connect(search, &views::SearchField::textChanged, this, [this](const QString& text) {
        search_ = text;
        searchTimer_->start();
    });
    contentColumn->addWidget(search);
    cards_ = new ClientListModel(this);
    list_ = new views::CardGridView(0, 1 << 20, ClientCardDelegate::kHeight, 8);
    list_->setObjectName(QStringLiteral("clientList"));
    list_->setAccessibleName(QStringLiteral("Klienci"));
    list_->setItemDelegate(new ClientCardDelegate(list_));
    list_->setModel(cards_);
    connect(list_, &views::CardGridView::opened, this, [this](const QModelIndex& index) {
        // The id is read as text at the click, so the details do not depend on a row that a later
        // refresh may replace.
        views::spawn(this, ClientDetailsScreen::open(
                               this, services_, index.data(ClientListModel::IdRole).toString()));
    });
    contentColumn->addWidget(list_);
    noResults_ = new views::EmptyState(Glyph::search, QStringLiteral("Brak wyników"), QString());
    noResults_->setObjectName(QStringLiteral("noResults"));
    noResults_->setContentsMargins(0, 24, 0, 0);
    noResults_->hide();
    contentColumn->addWidget(noResults_);

    // The watch comes last because refresh() uses the timer, the model, the list and the
    // no-results label made above. The direct call shows the present state without waiting for the
    // first change.
    clients_ = services_.clients.watchAll(this);
    connect(clients_, &store::WatchBase::changed, this, &ClientsPage::refresh);
    refresh();
}

bool ClientsPage::focusNextPrevChild(bool next)
{
    // The header is put in place after the body was made, and the looks of
    // the body come and go: Tab follows what the page shows, from the top.
    views::setReadingTabOrder(this);
    return QWidget::focusNextPrevChild(next);
}

void ClientsPage::onNewClient()
{
    openNewRecordForm<ClientFormDialog>(this, services_);
}

void ClientsPage::refresh()
{
    // This run already uses the newest search_, so a pause still running would just repeat the
    // same work.
    searchTimer_->stop();
    // An error outranks data: a list that was loaded and then failed goes back to the pending
    // look.
    const bool ready = clients_->hasData() && !clients_->hasError();
    const Body body = !ready                      ? Body::pending
                      : clients_->value().empty() ? Body::empty
                                                  : Body::content;
    // The list stays while it is shown (the search field keeps the keyboard
    // focus); the other looks are built when they come.
    if (body != Body::content || body_ != Body::content) {
        // Skipped just when content follows content. Pending or empty looks are cleared even when
        // the same one comes again, as they are built anew below and would otherwise pile up in
        // the box.
        views::clearLayout(stateBox_);
    }
    if (body != Body::content) {
        content_->hide();
        // The model is emptied along with hiding, so cards() does not report rows of an earlier
        // state.
        cards_->setRows({});
    }
    body_ = body;
    if (body == Body::pending) {
        // Within this branch hasData() is true just when an error came on top of loaded data.
        views::addPendingState(stateBox_, *clients_, clients_->hasData(),
                               QStringLiteral("Nie udało się wczytać listy klientów."),
                               QStringLiteral("clientsError"));
        return;
    }
    if (body == Body::empty) {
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
    // Trimmed and lowercased once for the whole loop: "  Kow " is matched as "kow". A search of
    // spaces alone becomes empty and keeps every client.
    const QString query = store::trimmed(search_).toLower();
    std::vector<store::Client> shown;
    for (const store::Client& client : clients_->value()) {
        if (query.isEmpty() || matchesClientSearch(client, query)) {
            shown.push_back(client);
        }
    }
    cards_->setRows(std::move(shown));
    // An empty list has returned above, so no rows here means that the search ruled out every
    // client. The message quotes search_ as typed, not the trimmed query.
    const bool none = cards_->rowCount() == 0;
    if (none) {
        noResults_->messageLabel()->setText(
            QStringLiteral("Żaden klient nie pasuje do \"") + search_ +
            QStringLiteral("\". Sprawdź pisownię lub wyczyść wyszukiwanie."));
    }
    noResults_->setVisible(none);
    list_->setVisible(!none);
    content_->show();
}

}  // namespace welmora::fleet
