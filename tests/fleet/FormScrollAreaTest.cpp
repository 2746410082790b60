/*
 * Checks how far a text field and a picker reach inside a scrolling form, with and without its
 * vertical scroll bar. One form is built and shown once, and a filler widget's height then makes
 * it fit, overflow and fit again. The cases depend on their order: the last one starts from the
 * scrolling layout and proves that the fields take the width back.
 */
#include "fleet/ui/FormScrollArea.h"
#include "support/Await.h"
#include "views/theme/Theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace welmora;
using test::waitUntil;

// A form's fields, a text field and a picker, run to the column's edge while
// the form fits; once it scrolls they keep clear of the scroll bar.
TEST(FormScrollArea, ItsFieldsKeepClearOfTheScrollBarWhileItScrolls)
{
    views::buildAppTheme(*qApp);
    QWidget window;
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget;
    auto* fields = new QVBoxLayout(column);
    fields->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLineEdit;
    auto* picker = new QComboBox;
    picker->addItem(QStringLiteral("WX 2002B  Škoda Octavia Combi"));
    auto* rest = new QWidget;
    fields->addWidget(text);
    fields->addWidget(picker);
    fields->addWidget(rest);
    auto* form = new fleet::FormScrollArea(column, 480);
    outer->addWidget(form);
    window.resize(480, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const struct {
        const char* form;
        int restHeight;
        bool scrolls;
    } cases[] = {{"fits", 100, false}, {"scrolls", 1200, true}, {"fits again", 100, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        // The window is 400 px high, so a filler of 100 px leaves room for both fields, while 1200
        // px overflows by itself.
        rest->setFixedHeight(c.restHeight);
        QScrollBar* bar = form->verticalScrollBar();
        ASSERT_TRUE(waitUntil([&] { return bar->isVisible() == c.scrolls; }));
        test::deliverPosted();
        for (QWidget* field : {static_cast<QWidget*>(text), static_cast<QWidget*>(picker)}) {
            // This is the edge just past the field, so a full-width field in a 480 px form gives
            // 480.
            const int right = field->mapTo(form, QPoint(field->width(), 0)).x();
            if (c.scrolls) {
                EXPECT_LE(right + fleet::FormScrollArea::kScrollBarGap,
                          bar->mapTo(form, QPoint()).x())
                    << field->metaObject()->className();
            } else {
                EXPECT_EQ(right, form->width()) << field->metaObject()->className();
            }
        }
    }
}
