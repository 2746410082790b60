#include "protocols/ui/SearchablePicker.h"
#include "support/PageFixture.h"
#include "support/Typing.h"
#include "views/widgets/ElidedLabel.h"

#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <algorithm>

using namespace welmora;
using namespace welmora::protocols;

namespace {

PickerItem pickerVehicle(const QString& id, const QString& plate, const QString& model,
                         const QString& status = {})
{
    QStringList tags{model};
    if (!status.isEmpty()) {
        tags << status;
    }
    return {id, plate, tags.join(QStringLiteral("  ·  ")), plate, tags};
}

std::vector<PickerItem> fleet(const QString& status = {})
{
    return {pickerVehicle("v1", "WX 1001A", "Skoda Octavia", status),
            pickerVehicle("v2", "WX 1002B", "Toyota Yaris"),
            pickerVehicle("v3", "WX 1003C", "Kia Ceed"),
            pickerVehicle("v4", "KR 5000A", "Opel Astra")};
}

// The vehicle picker in a scrolling page, as the party step holds it.
class SearchablePickerTest : public test::PageFixture {
protected:
    void SetUp() override
    {
        auto* page = new QScrollArea;
        page->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        picker = new SearchablePicker({views::icons::Glyph::vehicles,
                                       QStringLiteral("Wybierz pojazd zastępczy"),
                                       QStringLiteral("Wyszukaj po numerze rejestracyjnym."),
                                       QStringLiteral("Nie masz jeszcze żadnych pojazdów w bazie."),
                                       QStringLiteral("Nowy pojazd"), QStringLiteral("vehicle")});
        column->addWidget(picker);
        column->addStretch(1);
        page->setWidget(content);
        host(page);
        QApplication::setActiveWindow(navigator.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(navigator.get()));
    }

    // Lets whatever was handed on or left for deletion happen.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // The option rows of the open list, top to bottom.
    QList<QWidget*> shownRows() const
    {
        QList<QWidget*> rows;
        for (QWidget* row :
             picker->optionsPanel()->findChildren<QWidget*>(QStringLiteral("pickerOption"))) {
            if (row->isVisible()) {
                rows << row;
            }
        }
        std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        return rows;
    }

    QStringList shownTexts() const
    {
        QStringList texts;
        for (QWidget* row : shownRows()) {
            texts
                << row->findChild<views::ElidedLabel*>(QStringLiteral("pickerOptionText"))->text();
        }
        return texts;
    }

    SearchablePicker* picker = nullptr;
};

// A new list while the user types into the search (the fleet's statuses
// arriving, a vehicle added or gone) leaves the typing as it was: the same
// field with its text, cursor, selection and focus, the list open with its
// highlight on the same vehicle, and rows of the vehicles still listed kept
// and given their new texts.
TEST_F(SearchablePickerTest, ANewListLeavesWhatIsBeingTypedAsItWas)
{
    struct Case {
        const char* change;
        std::vector<PickerItem> items;
        QStringList rows;
    };
    std::vector<PickerItem> added = fleet();
    added.push_back(pickerVehicle("v5", "WX 1004D", "Fiat Panda"));
    std::vector<PickerItem> removed = fleet();
    removed.erase(removed.begin() + 2);
    const Case cases[] = {
        {"statuses arrived",
         fleet(QStringLiteral("U klienta")),
         {"Skoda Octavia  ·  U klienta", "Toyota Yaris", "Kia Ceed"}},
        {"a vehicle added", added, {"Skoda Octavia", "Toyota Yaris", "Kia Ceed", "Fiat Panda"}},
        {"a vehicle removed", removed, {"Skoda Octavia", "Toyota Yaris"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        picker->showItems(fleet(), false, std::nullopt, false);
        QPointer<QLineEdit> field = qobject_cast<QLineEdit*>(picker->entryControl());
        ASSERT_TRUE(field);
        field->clear();
        field->setFocus(Qt::TabFocusReason);
        test::typeText(field, QStringLiteral("wx 100"));
        // The cursor back in the middle with a letter selected, the first option highlighted.
        QTest::keyClick(field, Qt::Key_Left);
        QTest::keyClick(field, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(field, Qt::Key_Down);
        ASSERT_TRUE(picker->optionsPanel()->isVisible());
        ASSERT_EQ(shownRows().size(), 3);
        QPointer<QWidget> firstRow = shownRows().value(0);
        QPointer<QFrame> panel = picker->optionsPanel();

        picker->showItems(c.items, false, std::nullopt, false);
        settle();

        ASSERT_TRUE(field) << "the search field was deleted";
        EXPECT_EQ(picker->entryControl(), field.data());
        EXPECT_EQ(field->text(), QStringLiteral("wx 100"));
        EXPECT_EQ(field->cursorPosition(), 4);
        EXPECT_EQ(field->selectedText(), QStringLiteral("0"));
        EXPECT_EQ(QApplication::focusWidget(), field.data());
        ASSERT_TRUE(panel);
        EXPECT_EQ(picker->optionsPanel(), panel.data());
        EXPECT_TRUE(panel->isVisible()) << "the open list closed";
        EXPECT_EQ(shownTexts(), c.rows);
        EXPECT_TRUE(firstRow && shownRows().value(0) == firstRow)
            << "the row of a vehicle still listed was made anew";
        QSignalSpy chosen(picker, &SearchablePicker::chosen);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(chosen.value(0).value(0).toString(), QStringLiteral("v1"))
            << "the highlight left its vehicle";
    }
}

}  // namespace
