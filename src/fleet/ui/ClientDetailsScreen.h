#pragma once

#include "store/records/Records.h"
#include "store/sql/Watch.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace welmora::services {
class AppServices;
class ProtocolParties;
}  // namespace welmora::services

namespace welmora::fleet {

class ProtocolHistory;

// The card of one client, pushed as a full page: contact data, the history
// of the client's protocols, the return of a car still out, and the erasure
// of the client's personal data.
class ClientDetailsScreen : public QWidget {
    Q_OBJECT

public:
    ClientDetailsScreen(services::AppServices& services, QString clientId,
                        QWidget* parent = nullptr);

    bool isBusy() const { return busy_; }

    static QCoro::Task<void> open(QWidget* from, services::AppServices& services, QString clientId);

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void rebuild();
    void onProtocols();
    void buildHeader(const std::optional<store::Client>& client);
    QWidget* contactCard(const store::Client& client);
    // Runs an action of the screen with its buttons away; one at a time.
    QCoro::Task<void> runBusy(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> confirmClientErasure(store::Client client, bool hasOpenHandover);

    services::AppServices& services_;
    QString clientId_;
    store::Watch<std::optional<store::Client>>* client_ = nullptr;
    store::Watch<std::vector<store::Protocol>>* protocols_ = nullptr;
    // The client and vehicle of each listed protocol, read once per protocol.
    services::ProtocolParties* parties_ = nullptr;
    ProtocolHistory* history_ = nullptr;
    bool busy_ = false;
    QHBoxLayout* header_ = nullptr;
    QVBoxLayout* body_ = nullptr;
};

}  // namespace welmora::fleet
