#pragma once

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace welmora::test {

// The name of a control for a record of the Tab order: its object name, or
// that of the nearest named parent with the class of the control.
inline QString focusName(const QWidget* widget)
{
    if (!widget) {
        return QStringLiteral("<none>");
    }
    if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(QLatin1String("qt_"))) {
        return widget->objectName();
    }
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (!parent->objectName().isEmpty() &&
            !parent->objectName().startsWith(QLatin1String("qt_"))) {
            return parent->objectName() + QStringLiteral(">") +
                   QString::fromLatin1(widget->metaObject()->className());
        }
    }
    return QString::fromLatin1(widget->metaObject()->className());
}

// Whether the focus is on the widget named `name` or inside it.
inline bool focusIsIn(const QString& name)
{
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w->objectName() == name) {
            return true;
        }
    }
    return false;
}

// Presses Tab from the control that has the focus (or `start` when none has)
// until the focus leaves `scope` or comes back to where it began, and
// records where it went, one name per press (at most `limit` presses).
inline QStringList walkTabOrder(QWidget* scope, QWidget* start, int limit = 60)
{
    QStringList seen;
    QWidget* first = nullptr;
    for (int i = 0; i < limit; ++i) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : start, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || !scope->isAncestorOf(now) || now == first) {
            break;
        }
        if (!first) {
            first = now;
        }
        seen << focusName(now);
    }
    return seen;
}

}  // namespace welmora::test
