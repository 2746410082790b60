#pragma once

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

}  // namespace welmora::shell
