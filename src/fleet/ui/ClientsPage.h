#pragma once

#include "store/records/Records.h"
#include "store/sql/Watch.h"

#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace welmora::services {
class AppServices;
}

namespace welmora::views {
class BatchedColumn;
}

namespace welmora::fleet {

// The page "Klienci": the clients, most recently changed first, with a
// search by name, phone or e-mail; a card opens the client's details.
class ClientsPage : public QWidget {
    Q_OBJECT

public:
    explicit ClientsPage(services::AppServices& services, QWidget* parent = nullptr);

    QString searchText() const { return search_; }
    // The clients the list shows now, and how many of them have a card yet
    // (a batch at first, the next whenever the list is scrolled near its end).
    const std::vector<store::Client>& shownClients() const { return shown_; }
    std::size_t builtCards() const;

    static constexpr std::size_t kCardBatch = 40;

private:
    // `keepDepth`: as many cards as before (a change of the data); otherwise
    // one batch from the top (a new search).
    void rebuild(bool keepDepth = false);
    void onNewClient();

    services::AppServices& services_;
    store::Watch<std::vector<store::Client>>* clients_ = nullptr;
    QString search_;
    QVBoxLayout* stateBox_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* results_ = nullptr;
    std::vector<store::Client> shown_;
    views::BatchedColumn* cards_ = nullptr;
};

}  // namespace welmora::fleet
