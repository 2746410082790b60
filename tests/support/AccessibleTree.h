#pragma once

#include <QAccessible>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace welmora::test {

// One element of the accessibility tree as a screen reader meets it.
struct AccessibleElement {
    QAccessibleInterface* element;
    QString path;  // the object names (or roles) from the root down to it
};

// Whether a screen reader offers the element as a control: something to
// press, pick, type into or move through, or anything that takes the focus.
inline bool isControl(QAccessibleInterface* element)
{
    switch (element->role()) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::PageTab:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::TreeItem:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::MenuItem:
        return true;
    default:
        return element->state().focusable;
    }
}

namespace detail {

inline QString stepName(QAccessibleInterface* element)
{
    if (QObject* object = element->object(); object && !object->objectName().isEmpty()) {
        return object->objectName();
    }
    if (QObject* object = element->object()) {
        return QString::fromLatin1(object->metaObject()->className());
    }
    return QStringLiteral("role ") + QString::number(int(element->role()), 16);
}

inline void walk(QAccessibleInterface* element, const QString& path, int depth,
                 const std::function<void(const AccessibleElement&)>& visit)
{
    if (!element || !element->isValid() || element->state().invisible || depth > 60) {
        return;
    }
    const QString here = path.isEmpty() ? stepName(element) : path + '/' + stepName(element);
    visit({element, here});
    for (int i = 0; i < element->childCount(); ++i) {
        walk(element->child(i), here, depth + 1, visit);
    }
}

}  // namespace detail

// Visits every shown element of the tree below the widget's, as a screen
// reader walks it: from parent to children, hidden ones left out.
inline void walkAccessibleTree(QWidget* root,
                               const std::function<void(const AccessibleElement&)>& visit)
{
    detail::walk(QAccessible::queryAccessibleInterface(root), {}, 0, visit);
}

// Every shown control below `root` (the root included) and how many of them
// have no name.
struct ControlCount {
    int controls = 0;
    QStringList unnamed;  // path and role of each one without a name
};

inline ControlCount countControls(QWidget* root)
{
    ControlCount count;
    walkAccessibleTree(root, [&](const AccessibleElement& e) {
        if (!isControl(e.element)) {
            return;
        }
        ++count.controls;
        if (e.element->text(QAccessible::Name).trimmed().isEmpty()) {
            count.unnamed << e.path + QStringLiteral(" (role 0x") +
                                 QString::number(int(e.element->role()), 16) + ')';
        }
    });
    return count;
}

}  // namespace welmora::test
