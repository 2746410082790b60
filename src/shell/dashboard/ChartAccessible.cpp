/*
 * Presents a chart to assistive technology as a parent with one child per painted part. Qt calls
 * chartFactory() for an object and gets a ChartAccessible, which creates and registers its part
 * interfaces when child() asks for them. Names, count and rectangles are read from the chart at
 * each call, so nothing here has to be told about new data. The list of parts only grows, and an
 * interface beyond the current count reports itself invalid.
 */
#include "shell/dashboard/ChartAccessible.h"

#include "shell/dashboard/GrowingChart.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <vector>

namespace welmora::shell {

namespace {

// One painted part of a chart; it asks the chart at each call, and is no
// longer valid once the chart has fewer parts.
class ChartPartAccessible : public QAccessibleInterface {
public:
    ChartPartAccessible(GrowingChart* chart, int index) : chart_(chart), index_(index) {}

    // chart_ is a QPointer and turns null when the chart is destroyed, so a client still holding
    // this interface gets false, not a dangling pointer.
    bool isValid() const override { return chart_ && index_ < chart_->partNames().size(); }
    // A painted part has no QObject behind it, so Qt cannot look its interface up by object; it is
    // registered by hand in ChartAccessible::child().
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return chart_ ? chart_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return chart_ ? QAccessible::queryAccessibleInterface(chart_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? chart_->partNames().at(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid()) {
            return {};
        }
        const QRect part = chart_->partRect(index_);
        // partRect() is in the chart's coordinates, while accessibility clients expect the
        // screen's.
        return QRect(chart_->mapToGlobal(part.topLeft()), part.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invalid = !isValid();
        state.invisible = !chart_ || !chart_->isVisible();
        return state;
    }

private:
    QPointer<GrowingChart> chart_;
    int index_;
};

// The chart: its children are its parts, made as they are first asked for
// and kept until the chart goes.
class ChartAccessible : public QAccessibleWidget {
public:
    explicit ChartAccessible(GrowingChart* chart) : QAccessibleWidget(chart, QAccessible::Chart) {}
    ~ChartAccessible() override
    {
        // Registering gave the interfaces to Qt's cache, which would keep them after the chart's
        // own interface is gone. Deleting by id frees the interface and its entry.
        for (const QAccessible::Id id : parts_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return int(chart()->partNames().size()); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        // Fills the list up to the index, so that position and part number stay equal: asking for
        // part 2 first makes parts 0, 1 and 2.
        while (int(parts_.size()) <= index) {
            parts_.push_back(QAccessible::registerAccessibleInterface(
                new ChartPartAccessible(chart(), int(parts_.size()))));
        }
        return QAccessible::accessibleInterface(parts_[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (size_t i = 0; i < parts_.size(); ++i) {
            if (QAccessible::accessibleInterface(parts_[i]) == child) {
                // A part that was made earlier but now lies past the chart's count is no longer a
                // child, so it gets -1 like a stranger.
                return int(i) < childCount() ? int(i) : -1;
            }
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint local = chart()->mapFromGlobal(QPoint(x, y));
        // Where rectangles overlap, the part with the lowest index wins.
        for (int i = 0; i < childCount(); ++i) {
            if (chart()->partRect(i).contains(local)) {
                return child(i);
            }
        }
        return nullptr;
    }

private:
    // The cast holds because the constructor accepts nothing but a GrowingChart.
    GrowingChart* chart() const { return static_cast<GrowingChart*>(widget()); }

    // Mutable because child() is const in Qt's interface and still has to add parts.
    mutable std::vector<QAccessible::Id> parts_;
};

QAccessibleInterface* chartFactory(const QString&, QObject* object)
{
    if (auto* chart = qobject_cast<GrowingChart*>(object)) {
        return new ChartAccessible(chart);
    }
    // Null tells Qt that this factory does not handle the object, so it goes on to the others.
    return nullptr;
}

}  // namespace

void installChartAccessibility()
{
    // The initialiser of a local static runs once, so each chart may call this without installing
    // the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&chartFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace welmora::shell
