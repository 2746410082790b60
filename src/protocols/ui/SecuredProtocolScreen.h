#pragma once

#include "store/integrity/SealChainService.h"
#include "store/records/Records.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace welmora::services {
class AppServices;
}
namespace welmora::views {
class ButtonBusyIcon;
class StatusPill;
}  // namespace welmora::views

namespace welmora::protocols {

// The screen shown after a protocol has been closed: that it is secured,
// what it holds, how complete its photos are, its PDF, the next handover, the
// way back to the list or on to the details, and its audit history. It
// changes no record.
class SecuredProtocolScreen : public QWidget {
    Q_OBJECT

public:
    SecuredProtocolScreen(services::AppServices& services, store::Protocol protocol,
                          QWidget* parent = nullptr);

    const store::Protocol& protocol() const { return protocol_; }
    bool isLoaded() const { return loaded_; }
    // Why the protocol's parties, photos and history could not be read; the
    // screen then offers to try again.
    const std::optional<QString>& loadError() const { return loadError_; }
    bool isOpening() const { return opening_; }
    // The integrity check has answered.
    bool isVerified() const { return integrity_.has_value(); }

    void markOpening();
    void clearOpening();

private:
    QCoro::Task<void> load();
    QCoro::Task<void> verify();
    void backToProtocols();
    void openDetails();
    void rebuild();
    void showOpening();
    QWidget* header();
    QWidget* banner();
    QWidget* checklist();
    QWidget* actions();

    services::AppServices& services_;
    store::Protocol protocol_;
    QVBoxLayout* column_;

    std::optional<store::Client> client_;
    std::optional<store::Vehicle> vehicle_;
    std::vector<store::Photo> photos_;
    int markerCount_ = 0;
    // Photos whose file no longer matches its stored hash.
    int brokenPhotos_ = 0;
    std::vector<store::AuditEvent> events_;
    bool loaded_ = false;
    std::optional<QString> loadError_;
    bool opening_ = false;
    std::optional<store::IntegrityReport> integrity_;
    QPushButton* send_ = nullptr;
    views::ButtonBusyIcon* sendBusy_ = nullptr;
};

}  // namespace welmora::protocols
