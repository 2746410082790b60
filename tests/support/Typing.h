#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

namespace welmora::test {

// Types `text` into `widget` key by key, as a keyboard sends it. QTest's own
// keyClicks passes every character through a table of ASCII keys and aborts
// on anything else ("ą", even "ó"); here a letter outside ASCII arrives as a
// keyboard layout sends it: the key of its capital and the letter as the
// event's text.
inline void typeText(QWidget* widget, const QString& text,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClick(widget, static_cast<char>(ch.unicode()), modifiers);
        } else {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(ch.toUpper().unicode()), QString(ch),
                                modifiers);
        }
    }
}

}  // namespace welmora::test
