#pragma once

#include "store/records/DateTime.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace welmora::store {
class Clock;
}

namespace welmora::protocols {

class ChoiceChip;

// The agreed return of a handover: three preset chips, "Inna data" with a
// date picker, "Bez terminu" while a date is set, and a line that says what
// is agreed. It keeps no choice of its own: it reports one, and shows the
// expected return it is given.
class ReturnDateChooser : public QWidget {
    Q_OBJECT

public:
    ReturnDateChooser(const store::Clock& clock, std::optional<store::DateTime> expected,
                      QWidget* parent = nullptr);

    void setExpected(std::optional<store::DateTime> expected);
    const std::optional<store::DateTime>& expected() const { return expected_; }

    ChoiceChip* presetChip(int index) const;
    QPushButton* otherDateButton() const { return other_; }
    QPushButton* clearButton() const { return clear_; }
    // The summary line as one text ("Zwrot jutro · czwartek, 12 marca 2026").
    QString summaryText() const;

signals:
    void chosen(std::optional<store::DateTime> expected);

private:
    void refresh();
    void report(std::optional<store::DateTime> expected);
    QCoro::Task<void> pickOtherDate();

    const store::Clock& clock_;
    std::optional<store::DateTime> expected_;
    QList<ChoiceChip*> chips_;
    QPushButton* other_;
    QPushButton* clear_;
    QHBoxLayout* line_;
    QLabel* icon_;
    QLabel* due_;
    QLabel* date_;
};

// The date in words: "niedziela, 8 marca 2026".
QString longPolishDate(const store::DateTime& value);

}  // namespace welmora::protocols
