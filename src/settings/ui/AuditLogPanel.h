#pragma once

#include "store/records/Enums.h"

#include <QString>
#include <QWidget>

#include <vector>

class QPushButton;
class QVBoxLayout;

namespace welmora::store {
class AuditEvent;
class AuditLog;
class DateTime;
}  // namespace welmora::store

namespace welmora::views {
class PanelStates;
}

namespace welmora::settings {

// The newest audit events (at most the log's default of 200, newest first)
// in a card: the first eight rows, and the rest behind "Pokaż wszystkie (N)".
// Follows the log for as long as it lives; writes nothing.
class AuditLogPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFoldedRows = 8;

    explicit AuditLogPanel(store::AuditLog& log, QWidget* parent = nullptr);

    // "Zamknięto protokół", "Wykonano kopię zapasową", ...
    static QString actionLabel(store::AuditAction action);
    // "Protokół", "Klient", ...; an unknown type as it stands.
    static QString entityLabel(const QString& entityType);
    // The local time in Polish: "14 mar 2026, 10:20:30".
    static QString timeText(const store::DateTime& timestamp);

    bool isExpanded() const { return expanded_; }
    int eventCount() const { return static_cast<int>(count_); }

private:
    void showEvents(const std::vector<store::AuditEvent>& events);
    void showError(const QString& error);
    void applyFolding();

    views::PanelStates* states_;
    QVBoxLayout* rows_;
    QPushButton* toggle_;
    QList<QWidget*> rowWidgets_;
    size_t count_ = 0;
    bool expanded_ = false;
};

}  // namespace welmora::settings
