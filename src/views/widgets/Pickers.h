#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

class QCalendarWidget;
class QDateEdit;
class QFileDialog;
class QTimeEdit;

namespace welmora::views {

// The one place where the program's calendars, date and time fields and
// file dialogs are made: all of them in the theme's colours, with arrows
// that show on the dark fields, and in Polish (month and day names, dates in
// the file lists), whatever the locale of the system.

QLocale polishLocale();

// A month calendar that starts on Monday, without week numbers.
QCalendarWidget* makeCalendar(QWidget* parent = nullptr);
// Puts a calendar made elsewhere into the same dress; the theme applies it
// to every calendar it polishes, so none is left in the stock look.
void dressCalendar(QCalendarWidget* calendar);

// Hours and minutes ("HH:mm").
QTimeEdit* makeTimeEdit(QTime time, QWidget* parent = nullptr);
// A day ("dd.MM.yyyy") with the calendar as its popup.
QDateEdit* makeDateEdit(QDate date, QWidget* parent = nullptr);

// The toolkit's own file dialog (not the platform's), in detail view with
// Polish column titles, dates and names of file types, the root of the disks
// named "Komputer" among the places, its columns wide enough for their titles
// and for a date with its time.
QFileDialog* makeFileDialog(QWidget* parent, const QString& title, const QString& filters = {});

}  // namespace welmora::views
