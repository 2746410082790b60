#pragma once

#include <QWidget>

namespace welmora::services {
class AppServices;
}

namespace welmora::settings {

// The tab "Kopia zapasowa": the backup card.
class BackupTab : public QWidget {
    Q_OBJECT

public:
    explicit BackupTab(services::AppServices& services, QWidget* parent = nullptr);
};

}  // namespace welmora::settings
