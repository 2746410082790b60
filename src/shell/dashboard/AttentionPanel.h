#pragma once

#include "shell/dashboard/DashboardFigures.h"
#include "shell/dashboard/ProtocolsWatch.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <memory>

namespace welmora::services {
class AppServices;
class ProtocolParties;
}  // namespace welmora::services

class QLabel;
class QVBoxLayout;

namespace welmora::views {
class SectionHeader;
}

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
    // The card's header, items and footer for `entries`; the items of
    // entries shown before are kept, only new ones are made.
    void showEntries(const std::vector<AttentionEntry>& entries, const store::DateTime& now);
    void dropCard();

    services::AppServices& services_;
    ProtocolsWatch* open_;
    ProtocolsWatch* protocols_;
    std::shared_ptr<ProtocolListTally> tally_;
    services::ProtocolParties& parties_;
    // What the panel shows, in a few words: a delivery that would show the
    // same builds nothing.
    QString shownKey_;
    ContentSlot* slot_;
    // The card shown while there is a list, and its parts.
    QWidget* card_ = nullptr;
    views::SectionHeader* header_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* more_ = nullptr;
    // The items on the card by what each shows (see itemKey).
    QHash<QString, QWidget*> items_;
};

}  // namespace welmora::shell
