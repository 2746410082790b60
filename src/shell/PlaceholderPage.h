#pragma once

#include "store/records/Enums.h"

#include <QWidget>

namespace welmora::services {
class AppServices;
}

namespace welmora::shell {

// A page whose content is not there yet: its header over an empty area.
class PlaceholderPage : public QWidget {
    Q_OBJECT

public:
    PlaceholderPage(services::AppServices& services, const QString& title, const QString& subtitle,
                    QWidget* parent = nullptr);

    services::AppServices& services() const { return services_; }

private:
    services::AppServices& services_;
};

// The protocols page as far as the rest of the program relies on it: it takes
// every filter asked for through `protocolsFilterRequest` as soon as it is set,
// clears the request and keeps the filter.
class ProtocolsPlaceholderPage : public PlaceholderPage {
    Q_OBJECT

public:
    ProtocolsPlaceholderPage(services::AppServices& services, const QString& title,
                             const QString& subtitle, QWidget* parent = nullptr);

    store::ProtocolsFilter filter() const { return filter_; }

private:
    void onFilterRequest();

    store::ProtocolsFilter filter_ = store::ProtocolsFilter::all;
};

}  // namespace welmora::shell
