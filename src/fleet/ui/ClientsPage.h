#pragma once

#include "store/records/Records.h"
#include "store/sql/Watch.h"

#include <QWidget>

#include <vector>

class QTimer;
class QVBoxLayout;

namespace welmora::services {
class AppServices;
}

namespace welmora::views {
class CardGridView;
class EmptyState;
}  // namespace welmora::views

namespace welmora::fleet {

class ClientListModel;

// The page "Klienci": the clients, most recently changed first, with a
// search by name, phone or e-mail; a card opens the client's details.
class ClientsPage : public QWidget {
    Q_OBJECT

public:
    explicit ClientsPage(services::AppServices& services, QWidget* parent = nullptr);

    // The search text as typed; the list follows it after a short pause
    // (`searchTimer`), not at every keystroke.
    QString searchText() const { return search_; }
    QTimer* searchTimer() const { return searchTimer_; }
    // The cards shown now, one row per client kept by the search.
    ClientListModel* cards() const { return cards_; }
    views::CardGridView* list() const { return list_; }

protected:
    bool focusNextPrevChild(bool next) override;

private:
    enum class Body { none, pending, empty, content };

    void refresh();
    void onNewClient();

    services::AppServices& services_;
    store::Watch<std::vector<store::Client>>* clients_ = nullptr;
    QString search_;
    Body body_ = Body::none;
    QVBoxLayout* stateBox_ = nullptr;
    QWidget* content_ = nullptr;
    QTimer* searchTimer_ = nullptr;
    ClientListModel* cards_ = nullptr;
    views::CardGridView* list_ = nullptr;
    views::EmptyState* noResults_ = nullptr;
};

}  // namespace welmora::fleet
