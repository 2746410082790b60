#pragma once

#include <QWidget>

namespace welmora::store {
class AuditLog;
}

namespace welmora::settings {

// The tab "Bezpieczeństwo": how the data is protected, and the audit log.
class SecurityTab : public QWidget {
    Q_OBJECT

public:
    explicit SecurityTab(store::AuditLog& log, QWidget* parent = nullptr);
};

}  // namespace welmora::settings
