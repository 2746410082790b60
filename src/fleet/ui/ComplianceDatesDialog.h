#pragma once

#include "store/records/Records.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace welmora::services {
class AppServices;
}

namespace welmora::fleet {

// The OC, AC and inspection dates of a vehicle, each set or not.
using ComplianceDates = std::array<std::optional<QDate>, 3>;

// The dialog "Terminy ważności": the OC, AC and inspection dates of one
// vehicle, each picked or cleared, written together by "Zapisz".
class ComplianceDatesDialog : public QWidget {
    Q_OBJECT

public:
    ComplianceDatesDialog(services::AppServices& services, store::Vehicle vehicle,
                          QWidget* parent = nullptr);

    // The dates as edited (OC, AC, inspection).
    const ComplianceDates& dates() const { return dates_; }
    void setDate(int row, std::optional<QDate> date);
    bool isBusy() const { return busy_; }

    // The dates as saved; none when the dialog was closed without saving.
    static QCoro::Task<std::optional<ComplianceDates>> show(QWidget* from,
                                                            services::AppServices& services,
                                                            store::Vehicle vehicle);
    // The dates a vehicle has now.
    static ComplianceDates datesOf(const store::Vehicle& vehicle);

private:
    QCoro::Task<void> pick(int row);
    QCoro::Task<void> save();
    void setBusy(bool busy);
    void refreshRow(int row);

    services::AppServices& services_;
    store::Vehicle vehicle_;
    ComplianceDates dates_;
    std::array<QLabel*, 3> values_{};
    std::array<QToolButton*, 3> clears_{};
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
    bool busy_ = false;
};

}  // namespace welmora::fleet
