#include "views/widgets/TabOrder.h"

#include <QWidget>

namespace welmora::views {

namespace {

// Whether `a` comes before `b` on screen: above it, or beside it on the left.
bool readsBefore(const QWidget* a, const QWidget* b)
{
    const QRect ra = a->geometry();
    const QRect rb = b->geometry();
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
        if ((child->focusPolicy() & Qt::TabFocus) && !child->focusProxy() && child->isEnabled() &&
            child->isVisibleTo(scope)) {
            out.append(child);
        }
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
    for (int i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

}  // namespace welmora::views
