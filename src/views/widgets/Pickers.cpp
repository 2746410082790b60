#include "views/widgets/Pickers.h"

#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QSplitter>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <array>

namespace welmora::views {

namespace c = theme::colors;

namespace {

// The columns of the file list, as the toolkit's model orders them.
constexpr std::array kFileColumns{"Nazwa", "Rozmiar", "Typ", "Data modyfikacji"};
constexpr int kDateColumn = 3;
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
const QString kFileDateFormat = QStringLiteral("dd.MM.yyyy HH:mm");

// The file list in Polish whatever the system's locale: the titles of its
// columns, the dates of change and the sizes.
class PolishFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < int(kFileColumns.size())) {
            return QString::fromUtf8(kFileColumns[size_t(section)]);
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole &&
            (index.column() == kDateColumn || index.column() == kSizeColumn)) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == kDateColumn) {
                return polishLocale().toString(files->lastModified(source), kFileDateFormat);
            }
            if (!files->isDir(source)) {
                return polishLocale().formattedDataSize(files->size(source), 1,
                                                        QLocale::DataSizeTraditionalFormat);
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Widens each column of the list to its title (with the sort arrow) and the
// date column also to a date with its time.
void fitFileColumns(QFileDialog* dialog)
{
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list) {
        return;
    }
    QHeaderView* header = list->header();
    const QFontMetrics metrics = list->fontMetrics();
    const int dateWidth = metrics.horizontalAdvance(QStringLiteral("28.12.2026 22:58")) + 24;
    const int typeWidth = metrics.horizontalAdvance(QStringLiteral("Obraz JPEG")) + 24;
    for (int column = 0; column < header->count(); ++column) {
        int wanted = header->sectionSizeHint(column);
        if (column == kDateColumn) {
            wanted = std::max(wanted, dateWidth);
        } else if (column == kTypeColumn) {
            wanted = std::max(wanted, typeWidth);
        }
        if (header->sectionSize(column) < wanted) {
            header->resizeSection(column, wanted);
        }
    }
}

}  // namespace

QLocale polishLocale()
{
    return QLocale(QLocale::Polish, QLocale::Poland);
}

void dressCalendar(QCalendarWidget* calendar)
{
    calendar->setLocale(polishLocale());
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    // Weekends as the other days instead of the stock red (the days of the
    // next and last month are the greyed ones), and the names of the days as
    // quiet titles.
    QTextCharFormat weekend;
    weekend.setForeground(c::text);
    calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    QTextCharFormat header;
    header.setForeground(c::textMuted);
    header.setBackground(c::surface);
    header.setFontWeight(QFont::DemiBold);
    calendar->setHeaderTextFormat(header);
    if (auto* previous =
            calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"))) {
        previous->setIcon(icons::icon(icons::Glyph::chevronLeft, c::text, 18));
        previous->setToolTip(QStringLiteral("Poprzedni miesiąc"));
    }
    if (auto* next = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"))) {
        next->setIcon(icons::icon(icons::Glyph::chevronRight, c::text, 18));
        next->setToolTip(QStringLiteral("Następny miesiąc"));
    }
}

QCalendarWidget* makeCalendar(QWidget* parent)
{
    auto* calendar = new QCalendarWidget(parent);
    dressCalendar(calendar);
    return calendar;
}

QTimeEdit* makeTimeEdit(QTime time, QWidget* parent)
{
    auto* edit = new QTimeEdit(time, parent);
    edit->setLocale(polishLocale());
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    return edit;
}

QDateEdit* makeDateEdit(QDate date, QWidget* parent)
{
    auto* edit = new QDateEdit(date, parent);
    edit->setLocale(polishLocale());
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setCalendarPopup(true);
    edit->setCalendarWidget(makeCalendar());
    return edit;
}

QFileDialog* makeFileDialog(QWidget* parent, const QString& title, const QString& filters)
{
    auto* dialog = new QFileDialog(parent, title, QString(), filters);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setLocale(polishLocale());
    dialog->setViewMode(QFileDialog::Detail);
    dialog->setProxyModel(new PolishFileList(dialog));
    // The dialog's own words, Polish also where the toolkit's translation
    // is missing; a caller may name the confirming button otherwise.
    dialog->setLabelText(QFileDialog::LookIn, QStringLiteral("Szukaj w:"));
    dialog->setLabelText(QFileDialog::FileName, QStringLiteral("Nazwa pliku:"));
    dialog->setLabelText(QFileDialog::FileType, QStringLiteral("Pliki typu:"));
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Otwórz"));
    dialog->setLabelText(QFileDialog::Reject, QStringLiteral("Anuluj"));
    fitFileColumns(dialog);
    // Room for the names of the places on the left ("Komputer").
    if (auto* split = dialog->findChild<QSplitter*>(QStringLiteral("splitter"));
        split && split->count() == 2) {
        const int places = 170;
        split->setSizes({places, std::max(places, dialog->width() - places)});
    }
    return dialog;
}

}  // namespace welmora::views
