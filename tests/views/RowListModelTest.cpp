#include "views/widgets/CardGridView.h"
#include "views/widgets/RowListModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QListView>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTest>

using namespace welmora;

namespace {

struct Item {
    QString id;
    QString text;
    bool operator==(const Item&) const = default;
};

class ItemModel : public views::RowListModel<Item> {
public:
    using RowListModel::RowListModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid()) {
            return {};
        }
        const Item& item = rowAt(index.row());
        if (role == Qt::UserRole) {
            return item.id;
        }
        return role == Qt::DisplayRole || role == Qt::AccessibleTextRole ? item.text : QVariant();
    }

protected:
    const QString& idOf(const Item& item) const override { return item.id; }
};

// "a b C" is the list of ids a, b, c, whose texts are their capitals, but c's
// text "C*": a changed record.
std::vector<Item> itemsOf(const QString& spec)
{
    std::vector<Item> items;
    for (const QString& word : spec.split(' ', Qt::SkipEmptyParts)) {
        const QString id = word.left(1).toLower();
        items.push_back({id, word.at(0).isUpper() ? id.toUpper() + "*" : id.toUpper()});
    }
    return items;
}

QStringList shown(const QAbstractItemModel& model)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row) {
        texts << model.index(row, 0).data().toString();
    }
    return texts;
}

struct Spies {
    explicit Spies(QAbstractItemModel* model)
        : resets(model, &QAbstractItemModel::modelReset),
          moves(model, &QAbstractItemModel::rowsMoved),
          inserts(model, &QAbstractItemModel::rowsInserted),
          removals(model, &QAbstractItemModel::rowsRemoved),
          changes(model, &QAbstractItemModel::dataChanged)
    {
    }
    QSignalSpy resets, moves, inserts, removals, changes;
};

}  // namespace

// Each change of a list of five is told as the least a view must hear; the
// view's current row (d, or the row after it when d goes) stays on its record.
TEST(RowListModel, ChangesAreToldRowByRowAndTheCurrentRowFollowsItsRecord)
{
    struct Case {
        const char* name;
        const char* next;
        int moves, inserts, removals, changes;
        const char* currentAfter;
    };
    const Case cases[] = {
        {"one row changes text", "a b C d e", 0, 0, 0, 1, "d"},
        {"one row moves to the top", "d a b c e", 1, 0, 0, 0, "d"},
        {"one row moves to the end", "b c d e a", 1, 0, 0, 0, "d"},
        {"one removed", "a b c e", 0, 0, 1, 0, "e"},
        {"one added", "a b x c d e", 0, 1, 0, 0, "d"},
        {"two neighbours swap", "a c b d e", 1, 0, 0, 0, "d"},
        {"two apart swap", "a d c b e", 2, 0, 0, 0, "d"},
        {"the current row moves and changes", "D a b c e", 1, 0, 0, 1, "d"},
        {"removed, moved and added at once", "e b c d y", 1, 1, 1, 0, "d"},
        {"the same list", "a b c d e", 0, 0, 0, 0, "d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setRows(itemsOf("a b c d e"));
        QListView view;
        view.setModel(&model);
        view.setCurrentIndex(model.index(model.rowOf("d")));
        Spies spies(&model);

        const std::vector<Item> next = itemsOf(QString::fromLatin1(c.next));
        model.setRows(next);

        QStringList expected;
        for (const Item& item : next) {
            expected << item.text;
        }
        EXPECT_EQ(shown(model), expected);
        EXPECT_EQ(spies.resets.size(), 0);
        EXPECT_EQ(spies.moves.size(), c.moves);
        EXPECT_EQ(spies.inserts.size(), c.inserts);
        EXPECT_EQ(spies.removals.size(), c.removals);
        EXPECT_EQ(spies.changes.size(), c.changes);
        EXPECT_EQ(view.currentIndex().data(Qt::UserRole).toString(), c.currentAfter);
        for (const Item& item : next) {
            EXPECT_EQ(model.index(model.rowOf(item.id)).data().toString(), item.text);
        }
    }
}

// A new order of hundreds of rows is a new list: one reset, not a move each.
// So is a list that names an id twice.
TEST(RowListModel, ANewOrderOfManyRowsOrATwiceNamedIdResets)
{
    std::vector<Item> items;
    for (int i = 0; i < 600; ++i) {
        items.push_back({QString::number(i), QStringLiteral("row %1").arg(i)});
    }
    ItemModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows(items);
    Spies spies(&model);
    std::vector<Item> reversed(items.rbegin(), items.rend());
    model.setRows(reversed);
    EXPECT_EQ(spies.resets.size(), 1);
    EXPECT_EQ(spies.moves.size(), 0);
    EXPECT_EQ(model.index(0).data().toString(), "row 599");
    EXPECT_EQ(model.rowOf("599"), 0);

    model.setRows(itemsOf("a b"));
    spies.resets.clear();
    model.setRows(itemsOf("a b a"));
    EXPECT_EQ(spies.resets.size(), 1);
    EXPECT_EQ(model.rowCount(), 3);
}

// A keyboard list whose current card moves to the top (a client changed last)
// keeps the focus and its current card, and a screen reader still reads that
// card as the focused item.
TEST(RowListModel, AKeyboardGridKeepsItsFocusedCardAcrossAMove)
{
    ItemModel model;
    model.setRows(itemsOf("a b c d e"));
    QWidget window;
    auto* grid = new views::CardGridView(120, 200, 40, 8, &window);
    grid->setItemDelegate(new QStyledItemDelegate(grid));
    grid->setModel(&model);
    window.resize(400, 400);
    grid->resize(400, 400);
    window.show();
    window.activateWindow();
    grid->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(grid->hasFocus());
    grid->setCurrentIndex(model.index(3));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    model.setRows(itemsOf("D a b c e"));

    EXPECT_EQ(resets.size(), 0);
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(grid->currentIndex().data().toString(), "D*");
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(list, nullptr);
    QAccessibleInterface* item = list->focusChild();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(QAccessible::Name), "D*");
    // The arrow goes on from the card's new place.
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->currentIndex().data().toString(), "A");
}
