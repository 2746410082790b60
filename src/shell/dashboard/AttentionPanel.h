#pragma once

#include "shell/dashboard/ProtocolsWatch.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace welmora::services {
class AppServices;
class ProtocolParties;
}  // namespace welmora::services

namespace welmora::shell {

class ContentSlot;
class ProtocolListTally;

// "Wymaga uwagi": overdue and soon returns, then unfinished drafts.
class AttentionPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kShown = 5;

    AttentionPanel(services::AppServices& services, ProtocolsWatch* openHandovers,
                   ProtocolsWatch* protocols, std::shared_ptr<ProtocolListTally> tally,
                   services::ProtocolParties& parties, QWidget* parent = nullptr);

private:
    void rebuild();

    services::AppServices& services_;
    ProtocolsWatch* open_;
    ProtocolsWatch* protocols_;
    std::shared_ptr<ProtocolListTally> tally_;
    services::ProtocolParties& parties_;
    // What the panel shows, in a few words: a delivery that would show the
    // same builds nothing.
    QString shownKey_;
    ContentSlot* slot_;
};

}  // namespace welmora::shell
