#pragma once

#include "store/records/Records.h"
#include "store/sql/Watch.h"
#include "views/widgets/BusyAction.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace welmora::services {
class AppServices;
class ProtocolParties;
}  // namespace welmora::services
namespace welmora::views {
class InitialsAvatar;
class LabelValueRow;
class StatusPill;
}  // namespace welmora::views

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

    bool isBusy() const { return busy_.isBusy(); }

    static QCoro::Task<void> open(QWidget* from, services::AppServices& services, QString clientId);

protected:
    bool focusNextPrevChild(bool next) override;

private:
    // The client shown, none while it is loading or failed.
    const store::Client* client() const;
    std::optional<store::Protocol> openIssue() const;
    void showClient();
    void onProtocols();
    void buildHeader();
    void showHeader();
    QWidget* buildContactCard();
    void showContact(const store::Client& client);
    QCoro::Task<void> confirmClientErasure(store::Client client, bool hasOpenHandover);

    services::AppServices& services_;
    QString clientId_;
    store::Watch<std::optional<store::Client>>* client_ = nullptr;
    store::Watch<std::vector<store::Protocol>>* protocols_ = nullptr;
    // The client and vehicle of each listed protocol, read once per protocol.
    services::ProtocolParties* parties_ = nullptr;
    ProtocolHistory* history_ = nullptr;
    // One action at a time; the header's buttons are away meanwhile.
    views::BusyAction busy_{this, [this](bool) {
                                showHeader();
                            }};
    QHBoxLayout* header_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    // The error or the spinner while the client is not there.
    QVBoxLayout* pending_ = nullptr;
    QLabel* placeholder_ = nullptr;
    views::InitialsAvatar* avatar_ = nullptr;
    QLabel* name_ = nullptr;
    views::StatusPill* carOut_ = nullptr;
    QPushButton* return_ = nullptr;
    QPushButton* erase_ = nullptr;
    QWidget* contact_ = nullptr;
    views::LabelValueRow* phone_ = nullptr;
    views::LabelValueRow* email_ = nullptr;
    views::LabelValueRow* document_ = nullptr;
    views::LabelValueRow* notes_ = nullptr;
};

}  // namespace welmora::fleet
