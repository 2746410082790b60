#pragma once

#include "shell/dashboard/ProtocolsWatch.h"
#include "store/sql/Watch.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace welmora::services {
class AppServices;
}

namespace welmora::shell {

class ContentSlot;
class ProtocolListTally;

// This month against the last, drafts to finish, evidence photos.
class MonthKpiRow : public QWidget {
    Q_OBJECT

public:
    MonthKpiRow(services::AppServices& services, ProtocolsWatch* protocols,
                std::shared_ptr<ProtocolListTally> tally, store::Watch<qint64>* photoCount,
                QWidget* parent = nullptr);

private:
    void rebuild();

    services::AppServices& services_;
    ProtocolsWatch* protocols_;
    std::shared_ptr<ProtocolListTally> tally_;
    store::Watch<qint64>* photos_;
    // What the panel shows, in a few words: a delivery that would show the
    // same builds nothing.
    QString shownKey_;
    ContentSlot* slot_;
};

}  // namespace welmora::shell
