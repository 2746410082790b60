#pragma once

#include "support/Await.h"
#include "support/Typing.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace welmora::test {

// Drives the party step's pickers ("client", "vehicle") as a user does. The
// pickers' lists change under the test (the fleet's statuses arrive when they
// are ready), so nothing here keeps a plain pointer into a picker across a
// turn of the event loop: widgets are looked up again, or held as QPointers
// and checked before each use.

// The widget named `name` below `root` that is on screen, or null.
inline QWidget* shownChild(const QWidget* root, const QString& name)
{
    for (QWidget* widget : root->findChildren<QWidget*>(name)) {
        if (widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

// The picker's search field on screen, or null while the picker shows none
// (loading, chosen, nothing stored).
inline QLineEdit* pickerSearch(const QWidget* root, const QString& prefix)
{
    QWidget* field = shownChild(root, prefix + QStringLiteral("Search"));
    return field ? field->findChild<QLineEdit*>() : nullptr;
}

inline bool pickerShowsChoice(const QWidget* root, const QString& prefix)
{
    return shownChild(root, prefix + QStringLiteral("Chosen")) != nullptr;
}

// The topmost option row of the picker's open list, or null.
inline QWidget* firstPickerOption(const QWidget* root, const QString& prefix)
{
    QWidget* panel = shownChild(root, prefix + QStringLiteral("OptionsPanel"));
    QWidget* first = nullptr;
    for (QWidget* row : panel ? panel->findChildren<QWidget*>(QStringLiteral("pickerOption"))
                              : QList<QWidget*>()) {
        if (row->isVisible() && (!first || row->y() < first->y())) {
            first = row;
        }
    }
    return first;
}

// Waits for the picker's search, gives it the focus (for `reason`) and types
// `text` into it, then waits for its options to open. `field` is the search
// field, kept by the picker while its items change.
inline void typeInPicker(QWidget* root, const QString& prefix, const QString& text,
                         QPointer<QLineEdit>& field, Qt::FocusReason reason = Qt::OtherFocusReason)
{
    ASSERT_TRUE(waitUntil([&] { return pickerSearch(root, prefix) != nullptr; }))
        << prefix.toStdString();
    field = pickerSearch(root, prefix);
    QApplication::setActiveWindow(root->window());
    field->setFocus(reason);
    typeText(field, text);
    ASSERT_TRUE(waitUntil([&] {
        return shownChild(root, prefix + QStringLiteral("OptionsPanel"));
    })) << "no options for "
        << text.toStdString();
    ASSERT_TRUE(field) << "the picker's search went away while it was typed in";
    ASSERT_EQ(field, pickerSearch(root, prefix)) << "another search field took its place";
}

// Takes the first option of the open list with Down and Enter in `field`.
inline void takeFirstOptionByKeys(const QPointer<QLineEdit>& field)
{
    ASSERT_TRUE(field) << "the picker's search went away before the arrow key";
    QTest::keyClick(field, Qt::Key_Down);
    ASSERT_TRUE(field) << "the picker's search went away under the arrow key";
    QTest::keyClick(field, Qt::Key_Return);
}

// Types into the picker and takes its first option with Down and Enter.
inline void pickByKeys(QWidget* root, const QString& prefix, const QString& text)
{
    QPointer<QLineEdit> field;
    typeInPicker(root, prefix, text, field);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    takeFirstOptionByKeys(field);
}

// Types into the picker and clicks its first option.
inline void pickByClick(QWidget* root, const QString& prefix, const QString& text)
{
    QPointer<QLineEdit> field;
    typeInPicker(root, prefix, text, field);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    QWidget* option = firstPickerOption(root, prefix);
    ASSERT_TRUE(option);
    QTest::mouseClick(option, Qt::LeftButton);
    // The row hands on its choice once the click is done with it.
    QCoreApplication::processEvents();
}

}  // namespace welmora::test
