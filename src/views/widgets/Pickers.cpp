#include "views/widgets/Pickers.h"

#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Accessibility.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QSplitter>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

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
// The toolkit's places list keeps each place's address under this role.
constexpr int kPlaceUrlRole = Qt::UserRole + 1;
const QString kComputerPlace = QStringLiteral("Komputer");

// The name of a file's type in the list: the kinds the program opens by
// their Polish names, any other by its extension.
QString polishFileType(const QFileInfo& file)
{
    if (file.isDir()) {
        return QStringLiteral("Katalog");
    }
    static const QHash<QString, QString> known = {
        {QStringLiteral("jpg"), QStringLiteral("Obraz JPEG")},
        {QStringLiteral("jpeg"), QStringLiteral("Obraz JPEG")},
        {QStringLiteral("png"), QStringLiteral("Obraz PNG")},
        {QStringLiteral("webp"), QStringLiteral("Obraz WebP")},
        {QStringLiteral("heic"), QStringLiteral("Obraz HEIC")},
        {QStringLiteral("pdf"), QStringLiteral("Dokument PDF")},
        {QStringLiteral("db"), QStringLiteral("Baza danych")},
        {QStringLiteral("json"), QStringLiteral("Plik JSON")},
    };
    const QString suffix = file.suffix().toLower();
    if (suffix.isEmpty()) {
        return QStringLiteral("Plik");
    }
    return known.value(suffix, QStringLiteral("Plik ") + suffix.toUpper());
}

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
            (index.column() == kDateColumn || index.column() == kSizeColumn ||
             index.column() == kTypeColumn)) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == kDateColumn) {
                return polishLocale().toString(files->lastModified(source), kFileDateFormat);
            }
            if (index.column() == kTypeColumn) {
                return polishFileType(files->fileInfo(source));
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
    const int typeWidth = metrics.horizontalAdvance(QStringLiteral("Dokument PDF")) + 24;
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

// The places on the left: the root of the disks by its Polish name, also
// where the toolkit's translation is missing. The list names its places
// anew when they change, so the name is given again each time.
void namePlaces(QFileDialog* dialog)
{
    auto* places = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
    QAbstractItemModel* model = places ? places->model() : nullptr;
    if (!model) {
        return;
    }
    const auto rename = [model] {
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex place = model->index(row, 0);
            if (place.data(kPlaceUrlRole).toUrl() == QUrl(QStringLiteral("file:")) &&
                place.data().toString() != kComputerPlace) {
                model->setData(place, kComputerPlace, Qt::DisplayRole);
            }
        }
    };
    rename();
    QObject::connect(model, &QAbstractItemModel::dataChanged, dialog, rename);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, dialog, rename);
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
    // quiet titles. A weekday's format is laid over the header's too, so the
    // weekends get one without a colour of its own: their numbers take the
    // view's text colour and their names the header's, as every other day.
    calendar->setWeekdayTextFormat(Qt::Saturday, QTextCharFormat());
    calendar->setWeekdayTextFormat(Qt::Sunday, QTextCharFormat());
    QTextCharFormat header;
    header.setForeground(c::textMuted);
    header.setBackground(c::surface);
    header.setFontWeight(QFont::DemiBold);
    calendar->setHeaderTextFormat(header);
    // Named for a screen reader; an owner may name the calendar after its date.
    calendar->setAccessibleName(QStringLiteral("Kalendarz"));
    if (auto* days = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"))) {
        days->setAccessibleName(QStringLiteral("Dni miesiąca"));
    }
    if (auto* previous =
            calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"))) {
        previous->setIcon(icons::icon(icons::Glyph::chevronLeft, c::text, 18));
        setIconTip(previous, QStringLiteral("Poprzedni miesiąc"));
    }
    if (auto* next = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"))) {
        next->setIcon(icons::icon(icons::Glyph::chevronRight, c::text, 18));
        setIconTip(next, QStringLiteral("Następny miesiąc"));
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
    namePlaces(dialog);
    // Room for the names of the places on the left ("Komputer").
    if (auto* split = dialog->findChild<QSplitter*>(QStringLiteral("splitter"));
        split && split->count() == 2) {
        const int places = 170;
        split->setSizes({places, std::max(places, dialog->width() - places)});
    }
    return dialog;
}

}  // namespace welmora::views
