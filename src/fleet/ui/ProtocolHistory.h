#pragma once

#include "store/records/Records.h"
#include "store/sql/Watch.h"

#include <QString>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace welmora::services {
class AppServices;
class ProtocolList;
class ProtocolParties;
}  // namespace welmora::services

namespace welmora::views {
class EmptyState;
class SectionTitle;
}  // namespace welmora::views

namespace welmora::fleet {

// The history of a client's or vehicle's protocols: the section title with
// the count, then the list of tiles, a progress ring while nothing has
// arrived, the error, or the empty state. It lives as long as its screen and
// follows each list of protocols in place: the tiles that changed change, the
// rest of the screen is not rebuilt for it.
class ProtocolHistory : public QWidget {
    Q_OBJECT

public:
    struct Texts {
        QString title;  // followed by " (" count ")"
        QString emptyTitle;
        QString emptyMessage;
    };

    ProtocolHistory(services::AppServices& services, services::ProtocolParties& parties,
                    Texts texts, QWidget* parent = nullptr);

    void showProtocols(const store::Watch<std::vector<store::Protocol>>& protocols);

private:
    Texts texts_;
    views::SectionTitle* title_;
    QVBoxLayout* errorBox_;
    QWidget* errorView_;
    QWidget* busy_;
    views::EmptyState* empty_;
    services::ProtocolList* list_;
    QString shownError_;
};

}  // namespace welmora::fleet
