#pragma once

#include "shell/MainWindow.h"
#include "support/AppWindowFixture.h"

#include <QCoreApplication>
#include <QTest>

namespace welmora::test {

// The whole window, active, driven from the keyboard: keys go where the focus
// is, as a person's do.
class KeyboardWindowFixture : public AppWindowFixture {
protected:
    void SetUp() override
    {
        AppWindowFixture::SetUp();
        activateMainWindow();
    }

    // A key typed where the focus is (into the window when nothing has it).
    // A key as a person presses it: after the window has handled what came
    // before (a control just added to a shown screen appears on a later turn,
    // and until then it is no stop).
    void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QCoreApplication::processEvents();
        QWidget* target = focused() ? focused() : static_cast<QWidget*>(mainWindow());
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
};

}  // namespace welmora::test
