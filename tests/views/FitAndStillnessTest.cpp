/*
 * Checks, in windows really shown, that a cut text can still be read through its tooltip and that
 * typing does not move the search field. The windows are resized rather than the labels, so a new
 * width reaches a label through its layout and is awaited where the state has to change.
 */
#include "support/Await.h"
#include "support/TextFit.h"
#include "views/theme/Theme.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/SearchField.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace welmora;
using views::ElidedLabel;

namespace {

class FitAndStillness : public ::testing::Test {
protected:
    static void SetUpTestSuite() { views::buildAppTheme(*qApp); }
};

TEST_F(FitAndStillness, AnElidedLabelOffersItsWholeTextAsTooltipOnlyWhileCut)
{
    const QString number = QStringLiteral("WYD/2026/0514-0BE1F3A2");
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* label = new ElidedLabel(number);
    row->addWidget(label);
    window.resize(400, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(label->isElided());
    EXPECT_EQ(label->toolTip(), QString());

    window.resize(90, 40);
    // The label gets its new width from the layout, possibly after the resize call has returned.
    ASSERT_TRUE(test::waitUntil([&] { return label->isElided(); }));
    EXPECT_EQ(label->toolTip(), number);
    test::expectNoTextCut(&window, "narrow");

    // A new text that fits drops the tooltip; one that does not brings the new text.
    label->setText(QStringLiteral("WYD"));
    EXPECT_EQ(label->toolTip(), QString());
    // The tooltip is read straight after setText, so it has to be updated within that call and not
    // at the next paint.
    label->setText(number + QStringLiteral(" (korekta)"));
    EXPECT_EQ(label->toolTip(), number + QStringLiteral(" (korekta)"));

    window.resize(600, 40);
    ASSERT_TRUE(test::waitUntil([&] { return !label->isElided(); }));
    EXPECT_EQ(label->toolTip(), QString());
}

TEST_F(FitAndStillness, ATooltipGivenByTheOwnerStaysWhetherCutOrNot)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* label =
        new ElidedLabel(QStringLiteral("Przegląd okresowy i wymiana klocków hamulcowych"));
    // Set before the label is first shown and cut, so this covers the label leaving a given
    // tooltip alone in both directions: when it becomes cut and when it fits again.
    label->setToolTip(QStringLiteral("Rezerwacja serwisowa"));
    row->addWidget(label);
    window.resize(80, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(label->isElided());
    EXPECT_EQ(label->toolTip(), QStringLiteral("Rezerwacja serwisowa"));
    window.resize(900, 40);
    ASSERT_TRUE(test::waitUntil([&] { return !label->isElided(); }));
    EXPECT_EQ(label->toolTip(), QStringLiteral("Rezerwacja serwisowa"));
}

TEST_F(FitAndStillness, TheSearchFieldKeepsTheClearButtonsRoomAndFitsItsHint)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* field = new views::SearchField(QStringLiteral("Szukaj auta, klienta, rezerwacji…"));
    // The field gets exactly the width it claims to need for its hint, and the stretch takes the
    // rest of the row.
    field->setFixedWidth(field->widthForHint());
    row->addWidget(field);
    row->addStretch(1);
    window.resize(700, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    test::expectNoTextCut(&window, "empty search");

    // Taken while the field is empty. Had the clear button's room not been reserved, the line edit
    // would shrink when the button appears.
    const QRect fieldBefore = field->geometry();
    const QRect editBefore = field->lineEdit()->geometry();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("Nowak"));
    ASSERT_TRUE(field->clearButton()->isVisible());
    // Lets a pending layout run first; otherwise a shift would still be waiting and the comparison
    // would pass too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(field->geometry(), fieldBefore);
    EXPECT_EQ(field->lineEdit()->geometry(), editBefore);
}

}  // namespace
