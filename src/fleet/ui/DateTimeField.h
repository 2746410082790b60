#pragma once

#include "store/records/DateTime.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace welmora::fleet {

// One end of a period: its label in capitals over two outlined buttons, the
// date ("d MMM yyyy", three fifths) and the time ("HH:mm", two fifths). Each
// opens its picker; a picked value is reported through onChanged with the
// seconds dropped, and a cancelled picker reports nothing.
class DateTimeField : public QWidget {
    Q_OBJECT

public:
    DateTimeField(const QString& label, const QString& objectName, QWidget* parent = nullptr);

    void setValue(const store::DateTime& value);
    store::DateTime value() const { return value_; }
    QPushButton* dateButton() const { return date_; }
    QPushButton* timeButton() const { return time_; }

    std::function<void(const store::DateTime&)> onChanged;

private:
    QCoro::Task<void> pickDate();
    QCoro::Task<void> pickTime();

    store::DateTime value_;
    QPushButton* date_;
    QPushButton* time_;
};

}  // namespace welmora::fleet
