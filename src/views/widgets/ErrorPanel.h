#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace welmora::views {

// The shared way to show a failure: a card with a red warning icon and the
// message; with details, a folded row "Szczegóły techniczne" that opens onto
// the details as selectable monospace text; with a retry action, a button
// "Spróbuj ponownie" at the right edge.
class ErrorPanel : public QWidget {
    Q_OBJECT

public:
    ErrorPanel(const QString& message, const QString& details = {},
               std::function<void()> retry = {}, QWidget* parent = nullptr);

    QLabel* messageLabel() const { return message_; }
    QToolButton* detailsToggle() const { return toggle_; }
    QLabel* detailsLabel() const { return details_; }
    QPushButton* retryButton() const { return retry_; }
    bool detailsShown() const;
    void setDetailsShown(bool shown);

private:
    QLabel* message_;
    QToolButton* toggle_ = nullptr;
    QWidget* detailsBox_ = nullptr;
    QLabel* details_ = nullptr;
    QPushButton* retry_ = nullptr;
};

}  // namespace welmora::views
