/*
 * Orders the Tab chain by screen position and carries the keyboard focus over replaced content.
 * readingOrder() walks the widget tree depth first, sorting each group of siblings by geometry,
 * and setReadingTabOrder() links the result pair by pair. The focus queries all compare the
 * application's focus widget with a scope by ancestry. FocusKeeper builds on them: its constructor
 * records and parks the focus, and its destructor hands it on through focusNamed().
 */
#include "views/widgets/TabOrder.h"

#include <QApplication>
#include <QWidget>

namespace welmora::views {

namespace {

// Whether `a` comes before `b` on screen: above it, or beside it on the left.
bool readsBefore(const QWidget* a, const QWidget* b)
{
    const QRect ra = a->geometry();
    const QRect rb = b->geometry();
    // Boxes that share even one pixel row count as side by side: rows 0-29 and 20-49 overlap, so
    // the left edge decides. With equal left edges neither comes first, and the sort leaves them
    // as they were.
    if (ra.bottom() < rb.top()) {
        return true;
    }
    if (rb.bottom() < ra.top()) {
        return false;
    }
    return ra.left() < rb.left();
}

void collect(QWidget* widget, QWidget* scope, QList<QWidget*>& out)
{
    QList<QWidget*> children;
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // A hidden child is dropped with everything inside it, and so is a child window such as a
        // dialog, which has a Tab order of its own.
        if (child && !child->isWindow() && !child->isHidden()) {
            children.append(child);
        }
    }
    // An insertion sort: "before" is not a strict order for overlapping boxes,
    // and the lists are short.
    for (int i = 1; i < children.size(); ++i) {
        for (int j = i; j > 0 && readsBefore(children[j], children[j - 1]); --j) {
            children.swapItemsAt(j, j - 1);
        }
    }
    for (QWidget* child : children) {
        // Visibility is judged relative to the scope, so the order can be worked out before the
        // scope itself is shown.
        if ((child->focusPolicy() & Qt::TabFocus) && !child->focusProxy() && child->isEnabled() &&
            child->isVisibleTo(scope)) {
            out.append(child);
        }
        // Descends even when the child itself takes no focus, since plain containers hold the
        // controls.
        collect(child, scope, out);
    }
}

}  // namespace

QList<QWidget*> readingOrder(QWidget* scope)
{
    QList<QWidget*> order;
    collect(scope, scope, order);
    return order;
}

void setReadingTabOrder(QWidget* scope)
{
    const QList<QWidget*> order = readingOrder(scope);
    // Runs front to back because each call places the second widget after the first: A, B, C is
    // linked as A-B, then B-C.
    for (int i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

bool hasFocusWithin(const QWidget* scope)
{
    const QWidget* focused = QApplication::focusWidget();
    return focused && (focused == scope || scope->isAncestorOf(focused));
}

bool mayTakeFocus(const QWidget* scope)
{
    const QWidget* focused = QApplication::focusWidget();
    return !focused || focused == scope || focused->isAncestorOf(scope) ||
           scope->isAncestorOf(focused);
}

bool focusIsFree(const QWidget* scope)
{
    const QWidget* focused = QApplication::focusWidget();
    return !focused || focused == scope || focused->isAncestorOf(scope);
}

void focusNamed(QWidget* scope, const QString& name, const QList<QWidget*>& stale)
{
    if (!name.isEmpty()) {
        for (QWidget* w : scope->findChildren<QWidget*>(name)) {
            // A control just put in a layout is shown a moment later; one
            // hidden on purpose stays so.
            const bool hidden = w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
            if (!stale.contains(w) && !hidden && w->isEnabled() &&
                (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    scope->setFocus(Qt::OtherFocusReason);
}

FocusKeeper::FocusKeeper(QWidget* scope) : scope_(scope)
{
    if (!hasFocusWithin(scope)) {
        return;
    }
    had_ = true;
    QWidget* focused = QApplication::focusWidget();
    // An unnamed control gives an empty name, as does the scope itself; the focus then returns to
    // the scope.
    name_ = focused == scope ? QString() : focused->objectName();
    // Taken before the content is replaced. These pointers may outlive their widgets, so they may
    // only be compared, not dereferenced.
    stale_ = name_.isEmpty() ? QList<QWidget*>{} : scope->findChildren<QWidget*>(name_);
    scope->setFocus(Qt::OtherFocusReason);
}

FocusKeeper::~FocusKeeper()
{
    // The scope must still exist here, so it has to outlive the keeper.
    if (had_ && mayTakeFocus(scope_)) {
        focusNamed(scope_, name_, stale_);
    }
}

}  // namespace welmora::views
