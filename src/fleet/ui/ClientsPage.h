#pragma once

#include "store/records/Records.h"
#include "store/sql/Watch.h"

#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace welmora::services {
class AppServices;
}

namespace welmora::fleet {

// The page "Klienci": the clients, most recently changed first, with a
// search by name, phone or e-mail; a card opens the client's details.
class ClientsPage : public QWidget {
    Q_OBJECT

public:
    explicit ClientsPage(services::AppServices& services, QWidget* parent = nullptr);

    QString searchText() const { return search_; }

private:
    void rebuild();
    void onNewClient();

    services::AppServices& services_;
    store::Watch<std::vector<store::Client>>* clients_ = nullptr;
    QString search_;
    QVBoxLayout* stateBox_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* results_ = nullptr;
};

}  // namespace welmora::fleet
