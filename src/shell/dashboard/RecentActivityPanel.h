/*
 * Declares a dashboard widget built from the application services and a watch on a list of audit
 * events; it holds the services by reference, so they must outlive it.
 */
#pragma once

#include "store/records/Records.h"
#include "store/sql/Watch.h"

#include <QWidget>

#include <vector>

namespace welmora::services {
class AppServices;
}

namespace welmora::shell {

class ContentSlot;

// "Ostatnia aktywność": the newest audit events.
class RecentActivityPanel : public QWidget {
    Q_OBJECT

public:
    RecentActivityPanel(services::AppServices& services,
                        store::Watch<std::vector<store::AuditEvent>>* events,
                        QWidget* parent = nullptr);

private:
    services::AppServices& services_;
    ContentSlot* slot_;
};

}  // namespace welmora::shell
