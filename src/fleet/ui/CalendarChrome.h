#pragma once

#include "fleet/core/CalendarRules.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace welmora::fleet {

// The fixed parts around the calendar's rows.

// "Pojazd" over the label column and one head per column of the range: the
// hour in the day view, weekday and day of the month otherwise; a blue dot
// marks now.
class CalendarHeaderRow : public QWidget {
    Q_OBJECT

public:
    explicit CalendarHeaderRow(QWidget* parent = nullptr);
    void setRange(const CalendarRange& range, const DateTime& now);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CalendarRange range_;
    DateTime now_;
};

// The segmented control "Dzień", "Tydzień", "Miesiąc".
class ScaleSwitch : public QWidget {
    Q_OBJECT

public:
    explicit ScaleSwitch(QWidget* parent = nullptr);
    void setScale(CalendarScale scale);
    std::function<void(CalendarScale)> onChosen;

private:
    std::vector<QAbstractButton*> segments_;
};

// The strip of the five event styles along the bottom of the page.
QWidget* calendarLegend(QWidget* parent = nullptr);

// Six placeholder rows shown until the first snapshot arrives.
QWidget* calendarSkeleton(QWidget* parent = nullptr);

}  // namespace welmora::fleet
