#include "support/Await.h"
#include "support/TempDir.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Pickers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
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
            QTest::qWait(30);
            widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
    }

    static QString monthButtonText(QCalendarWidget* calendar)
    {
        auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        return month ? month->text() : QString();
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
        EXPECT_EQ(calendar->weekdayTextFormat(Qt::Sunday).foreground().color(),
                  views::theme::colors::text);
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
    shot(dialog.get(), QStringLiteral("pickers-file-dialog"));
}
