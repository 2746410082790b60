/*
 * Supplies Qt's accessibility layer with interfaces for widgets it could not describe by itself. A
 * factory, registered once, picks an interface class from a dynamic property or from the widget's
 * type. The property carries the selection state: `setAccessibleSelected()` writes it and
 * announces changes, and the interface reads it back when asked for its state. A tappable surface
 * without a name of its own gets one by walking the accessible tree below it, where the
 * painted-text interfaces made here contribute their texts.
 */
#include "views/widgets/Accessibility.h"

#include "views/widgets/ElidedLabel.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/TapSurface.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace welmora::views {

namespace {

// The presence of this property marks a widget as selectable; its value says whether it is
// selected. A value of false therefore still counts as marked.
constexpr const char* kSelectedProperty = "accessibleSelected";

void collectTexts(QAccessibleInterface* element, QStringList& texts, int depth)
{
    // An invisible element hides its whole subtree. The depth limit bounds the recursion: counting
    // starts at 0, so elements at depth 13 and below are not read.
    if (!element || element->state().invisible || depth > 12) {
        return;
    }
    if (element->role() == QAccessible::StaticText) {
        const QString text = element->text(QAccessible::Name).simplified();
        if (!text.isEmpty()) {
            texts << text;
        }
    }
    for (int i = 0; i < element->childCount(); ++i) {
        collectTexts(element->child(i), texts, depth + 1);
    }
}

// A tappable surface: a button named by what it shows.
class TapSurfaceAccessible : public QAccessibleWidget {
public:
    explicit TapSurfaceAccessible(TapSurface* surface)
        : QAccessibleWidget(surface, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // A name set explicitly on the widget wins; the other kinds of text go to the base class.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return accessibleTextsWithin(widget());
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        if (name == pressAction()) {
            // The cast holds because the constructor accepts nothing but a TapSurface.
            static_cast<TapSurface*>(widget())->tap();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

// A widget that paints one text.
class PaintedTextAccessible : public QAccessibleWidget {
public:
    PaintedTextAccessible(QWidget* widget, QString (*textOf)(const QWidget*))
        : QAccessibleWidget(widget, QAccessible::StaticText), textOf_(textOf)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return textOf_(widget());
        }
        return QAccessibleWidget::text(t);
    }

private:
    // Casts the widget to its concrete type unchecked, so the factory must pair each function with
    // the type it has just tested.
    QString (*textOf_)(const QWidget*);
};

// An entry of a set of which one is current.
class SelectableAccessible : public QAccessibleWidget {
public:
    explicit SelectableAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::PageTab)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            if (const auto* button = qobject_cast<const QAbstractButton*>(widget())) {
                return button->text();
            }
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = isAccessibleSelected(widget());
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // Only a real button offers the press action, matching `doAction()`, which can click
        // nothing else.
        if (qobject_cast<const QAbstractButton*>(widget())) {
            names.prepend(pressAction());
        }
        return names;
    }

    void doAction(const QString& name) override
    {
        if (auto* button = qobject_cast<QAbstractButton*>(widget());
            button && name == pressAction()) {
            button->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

// Ignores the class name and tests the object itself. Returning null leaves the object to the
// toolkit's other factories.
QAccessibleInterface* programWidgetsFactory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    // Tested before the types, so a marked TapSurface or label is reported as a page tab. Qt
    // caches an interface once made, so a widget has to be marked before it is first queried.
    if (widget->property(kSelectedProperty).isValid()) {
        return new SelectableAccessible(widget);
    }
    if (auto* surface = qobject_cast<TapSurface*>(widget)) {
        return new TapSurfaceAccessible(surface);
    }
    if (qobject_cast<ElidedLabel*>(widget)) {
        return new PaintedTextAccessible(
            widget, [](const QWidget* w) { return static_cast<const ElidedLabel*>(w)->text(); });
    }
    if (qobject_cast<StatusPill*>(widget)) {
        return new PaintedTextAccessible(
            widget, [](const QWidget* w) { return static_cast<const StatusPill*>(w)->text(); });
    }
    if (qobject_cast<PillChip*>(widget)) {
        return new PaintedTextAccessible(
            widget, [](const QWidget* w) { return static_cast<const PillChip*>(w)->text(); });
    }
    if (qobject_cast<RegistrationPlateBadge*>(widget)) {
        return new PaintedTextAccessible(widget, [](const QWidget* w) {
            return static_cast<const RegistrationPlateBadge*>(w)->displayText();
        });
    }
    return nullptr;
}

}  // namespace

void installAccessibility()
{
    // The initialiser of a local static runs once, so repeated calls do not register the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(&programWidgetsFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void setIconTip(QWidget* control, const QString& tip)
{
    control->setToolTip(tip);
    control->setAccessibleName(tip);
}

void setAccessibleSelected(QWidget* widget, bool selected)
{
    const QVariant old = widget->property(kSelectedProperty);
    // Stored before the event is sent, so that a reader asking for the state in response gets the
    // new value.
    widget->setProperty(kSelectedProperty, selected);
    // The first marking sends nothing, as there is no earlier state to differ from; nor does
    // setting the same value again, or a change while accessibility is inactive.
    if (old.isValid() && old.toBool() != selected && QAccessible::isActive()) {
        QAccessible::State changed;
        // This flag says which part of the state changed, not its new value, so it is true for
        // deselection too.
        changed.selected = true;
        QAccessibleStateChangeEvent event(widget, changed);
        QAccessible::updateAccessibility(&event);
    }
}

bool isAccessibleSelected(const QWidget* widget)
{
    // An unmarked widget yields an invalid QVariant, which converts to false, the same answer as
    // for null.
    return widget && widget->property(kSelectedProperty).toBool();
}

QString accessibleTextsWithin(QWidget* widget)
{
    QStringList texts;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(widget);
    // Starts at the children and never asks the root for its name: a TapSurface computes its name
    // through this function, so asking would recurse without end. Without an interface the loop is
    // skipped and the result is empty.
    for (int i = 0; root && i < root->childCount(); ++i) {
        collectTexts(root->child(i), texts, 0);
    }
    return texts.join(QStringLiteral(", "));
}

}  // namespace welmora::views
