#pragma once

#include "sync/core/NetworkAddresses.h"
#include "sync/core/SyncMessages.h"
#include "sync/core/SyncRepository.h"
#include "sync/core/SyncServer.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;

namespace welmora::services {
class AppServices;
}

namespace welmora::sync {

// The page "Synchronizacja": picks the address a phone will see, runs a sync
// server on request, shows its pairing code with the countdown, and logs
// what the server reports. A running server keeps running while other pages
// are shown; a restore of a backup stops it first.
class SyncPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxEvents = 200;

    // Each server the page starts works over a repository from `repositories`.
    SyncPage(services::AppServices& services, SyncRepositoryFactory repositories,
             QWidget* parent = nullptr);
    ~SyncPage() override;

    QCoro::Task<void> loadAddresses();
    QCoro::Task<void> startPairing();
    QCoro::Task<void> stopPairing();

    bool isRunning() const { return server_ != nullptr && session_.has_value(); }
    bool isStarting() const { return isStarting_; }
    // The first listing of the addresses has finished.
    bool addressesListed() const { return addressesListed_; }
    const std::vector<NetworkAddressCandidate>& candidates() const { return candidates_; }
    const std::optional<PairingSession>& session() const { return session_; }
    const std::vector<SyncServerEvent>& eventLog() const { return eventLog_; }
    SyncServer* server() const { return server_; }
    // The address list, for tests of the idle view.
    void setCandidates(std::vector<NetworkAddressCandidate> candidates);
    // Refreshes the code's remaining time every second while the server runs.
    QTimer* ticker() { return &ticker_; }

private:
    void rebuild();
    QWidget* buildNoNetwork();
    QWidget* buildIdle();
    QWidget* buildRunning();
    void refreshRunning();
    void onServerEvent(const SyncServerEvent& event);
    // Ends the server at once (a restore is about to begin, or the page goes).
    void stopNow();
    bool hasPairedEvent() const;

    services::AppServices& services_;
    SyncRepositoryFactory repositories_;
    QPointer<SyncServer> server_;
    std::optional<PairingSession> session_;
    QMetaObject::Connection eventSubscription_;
    QTimer ticker_;
    std::vector<SyncServerEvent> eventLog_;
    std::vector<NetworkAddressCandidate> candidates_;
    std::optional<int> selected_;
    std::optional<QString> errorText_;
    bool isStarting_ = false;
    bool addressesLoaded_ = false;
    bool addressesListed_ = false;

    QLabel* subtitle_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    // Parts of the running view that the ticker and the events refresh.
    QWidget* qrBox_ = nullptr;
    QLabel* pairedIcon_ = nullptr;
    QWidget* pillHost_ = nullptr;
    QWidget* logCard_ = nullptr;
};

}  // namespace welmora::sync
