#include "support/Await.h"
#include "support/TempDir.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Pickers.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QListView>
#include <QTest>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

using namespace welmora;
using test::waitUntil;

namespace {

// The pickers under the program's theme, with a system that speaks English:
// what they show must be Polish all the same.
class PickersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { views::buildAppTheme(*qApp); }

    void SetUp() override
    {
        previous = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(previous); }

    // With WELMORA_SCREENSHOT_DIR set, saves `widget` as <name>.png there.
    static void shot(QWidget* widget, const QString& name)
    {
        const QString folder = qEnvironmentVariable("WELMORA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            test::deliverPosted();
            widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
    }

    static QString monthButtonText(QCalendarWidget* calendar)
    {
        auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        return month ? month->text() : QString();
    }

    // What the calendar's grid draws: the names of the days all in one
    // colour, quieter than the numbers, and the numbers of the month's days
    // in the theme's text colour, weekends included (not the stock red).
    static void expectOneColourPerRow(QCalendarWidget* calendar)
    {
        auto* grid =
            calendar->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
        ASSERT_TRUE(grid);
        QAbstractItemModel* model = grid->model();
        const auto colour = [&](int row, int column) {
            return model->index(row, column).data(Qt::ForegroundRole).value<QColor>();
        };
        // The columns that show days (no week numbers); row 0 names them.
        QList<int> days;
        for (int column = 0; column < model->columnCount(); ++column) {
            if (!model->index(0, column).data().toString().isEmpty()) {
                days.append(column);
            }
        }
        ASSERT_EQ(days.size(), 7);
        const QColor header = colour(0, days.first());
        EXPECT_NE(header, views::theme::colors::text);
        // 17 December 2026 is a Thursday: its row holds a Saturday and a Sunday of the month.
        const QDate shown(2026, 12, 17);
        int row = -1;
        for (int r = 1; r < model->rowCount() && row < 0; ++r) {
            for (int column : days) {
                if (model->index(r, column).data().toInt() == shown.day()) {
                    row = r;
                }
            }
        }
        ASSERT_GT(row, 0);
        for (int column : days) {
            const QString name = model->index(0, column).data().toString();
            EXPECT_EQ(colour(0, column), header) << name.toStdString();
            EXPECT_EQ(colour(row, column), views::theme::colors::text) << name.toStdString();
        }
    }

    QLocale previous;
};

}  // namespace

// Ours and one made elsewhere (the theme dresses it when it is polished):
// Polish month names, Monday first, weekends not in the stock red.
TEST_F(PickersTest, CalendarsSpeakPolishAndWearTheTheme)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    QCalendarWidget* ours = views::makeCalendar();
    auto* plain = new QCalendarWidget;
    QTimeEdit* time = views::makeTimeEdit(QTime(9, 30));
    QDateEdit* date = views::makeDateEdit(QDate(2026, 12, 17));
    column->addWidget(ours);
    column->addWidget(plain);
    column->addWidget(time);
    column->addWidget(date);
    window.resize(420, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (QCalendarWidget* calendar : {ours, plain, date->calendarWidget()}) {
        calendar->setSelectedDate(QDate(2026, 12, 17));
        calendar->ensurePolished();
        EXPECT_EQ(calendar->locale().language(), QLocale::Polish);
        EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Monday);
        expectOneColourPerRow(calendar);
    }
    EXPECT_EQ(monthButtonText(ours), QStringLiteral("grudzień"));
    EXPECT_EQ(monthButtonText(plain), QStringLiteral("grudzień"));
    EXPECT_EQ(time->text(), QStringLiteral("09:30"));
    EXPECT_EQ(date->text(), QStringLiteral("17.12.2026"));
    shot(&window, QStringLiteral("pickers-calendar-time"));
}

// The file dialog is the toolkit's own, its columns named in Polish and as
// wide as their titles, its dates written the Polish way.
TEST_F(PickersTest, TheFileDialogListsInPolishWithColumnsThatFit)
{
    test::TempDataDir dir;
    QFile file(dir.filePath(QStringLiteral("zdjęcie-przodu.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2048, 'x'));
    file.close();
    const QDateTime changed(QDate(2026, 3, 5), QTime(14, 7));
    {
        QFile touch(file.fileName());
        ASSERT_TRUE(touch.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touch.setFileTime(changed, QFileDevice::FileModificationTime));
    }

    std::unique_ptr<QFileDialog> dialog(views::makeFileDialog(
        nullptr, QStringLiteral("Dodaj zdjęcia"), QStringLiteral("Zdjęcia (*.jpg)")));
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    dialog->setDirectory(QFileInfo(file.fileName()).absolutePath());
    dialog->resize(900, 560);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(list);
    QAbstractItemModel* model = list->model();
    QModelIndex row;
    ASSERT_TRUE(waitUntil([&] {
        const QModelIndex root = list->rootIndex();
        for (int i = 0; i < model->rowCount(root); ++i) {
            if (model->index(i, 0, root).data().toString() == u"zdjęcie-przodu.jpg") {
                row = model->index(i, 0, root);
                return true;
            }
        }
        return false;
    }));
    const QStringList titles{"Nazwa", "Rozmiar", "Typ", "Data modyfikacji"};
    QHeaderView* header = list->header();
    for (int column = 0; column < titles.size(); ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(model->headerData(column, Qt::Horizontal).toString(), titles[column]);
        // The title, with the room the header's padding and sort arrow take.
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
        EXPECT_GT(header->sectionSize(column),
                  header->fontMetrics().horizontalAdvance(titles[column]));
    }
    const QString when = row.siblingAtColumn(3).data().toString();
    EXPECT_EQ(when, QStringLiteral("05.03.2026 14:07"));
    EXPECT_GE(header->sectionSize(3), list->fontMetrics().horizontalAdvance(when));
    // 2 KB with the Polish decimal comma.
    EXPECT_TRUE(row.siblingAtColumn(1).data().toString().startsWith(u"2,0"))
        << row.siblingAtColumn(1).data().toString().toStdString();

    // The filter is the caller's words; with every file shown, the types by
    // their Polish names, not the system's.
    auto* filter = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->currentText(), QStringLiteral("Zdjęcia (*.jpg)"));
    dialog->setNameFilter(QStringLiteral("Wszystkie pliki (*)"));
    const struct {
        const char* name;
        const char* type;
    } types[] = {
        {"zdjęcie-przodu.jpg", "Obraz JPEG"},
        {"logo.PNG", "Obraz PNG"},
        {"protokół.pdf", "Dokument PDF"},
        {"notatki.xyz", "Plik XYZ"},
        {"README", "Plik"},
        {"zdjęcia", "Katalog"},
    };
    for (const auto& t : types) {
        const QString path = dir.filePath(QString::fromUtf8(t.name));
        if (!QFileInfo::exists(path)) {
            if (QString::fromUtf8(t.type) == u"Katalog") {
                ASSERT_TRUE(QDir().mkpath(path));
            } else {
                QFile other(path);
                ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            }
        }
    }
    for (const auto& t : types) {
        SCOPED_TRACE(t.name);
        QModelIndex entry;
        ASSERT_TRUE(waitUntil([&] {
            const QModelIndex root = list->rootIndex();
            for (int i = 0; i < model->rowCount(root); ++i) {
                if (model->index(i, 0, root).data().toString() == QString::fromUtf8(t.name)) {
                    entry = model->index(i, 0, root);
                    return true;
                }
            }
            return false;
        }));
        EXPECT_EQ(entry.siblingAtColumn(2).data().toString(), QString::fromUtf8(t.type));
        // Not cut: the cell's text with the room the cell's margins take.
        EXPECT_GE(header->sectionSize(2),
                  list->fontMetrics().horizontalAdvance(QString::fromUtf8(t.type)) + 12);
    }
    // The root of the disks among the places.
    auto* places = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
    ASSERT_TRUE(places);
    QStringList names;
    for (int i = 0; i < places->model()->rowCount(); ++i) {
        names << places->model()->index(i, 0).data().toString();
    }
    EXPECT_TRUE(names.contains(QStringLiteral("Komputer"))) << names.join(", ").toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("Computer"))) << names.join(", ").toStdString();
    shot(dialog.get(), QStringLiteral("pickers-file-dialog"));
}
