/*
 * Presents the painted rows to assistive technology as children of one widget, with static text
 * for a status dot and a button for a bar. A child is known by a string key rather than by its
 * row, so it keeps its identity when the layout moves. Qt gets the timeline's own interface from
 * the installed factory; that interface turns an index or a point into a key, and accessibleItem()
 * turns the key into a registered child. The child then asks the timeline back for its name,
 * rectangle and press. Once the content has changed, dropStaleAccessibleItems() has to run so that
 * children of vanished parts are removed.
 */
#include "fleet/ui/CalendarTimeline.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <algorithm>

// What a screen reader sees of the painted rows: the timeline's accessible
// children, one per status dot and one per bar.

namespace welmora::fleet {

namespace {

constexpr int kRowHeight = kCalendarRowHeight;
// The padding and the dot box must equal those in CalendarTimelinePainting.cpp: the dot's
// rectangle is worked out here a second time, and a difference would put the screen reader's frame
// beside the painted dot.
constexpr int kCellPadding = 16;
constexpr int kDotBox = 14;

// The prefix keeps a vehicle and an event with equal ids apart in one key space. Event id 42 has
// the key "bar:42", and mid() with the prefix length gives 42 back.
const QString kDotPrefix = QStringLiteral("dot:");
const QString kBarPrefix = QStringLiteral("bar:");

// One painted part of the timeline: a status dot or a bar. It asks the
// timeline for everything at each call, so it follows the content; it is
// no longer valid once its part is gone.
class TimelineItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TimelineItemAccessible(CalendarTimeline* timeline, QString key)
        : timeline_(timeline), key_(std::move(key))
    {
    }

    const QString& key() const { return key_; }
    bool isBar() const { return key_.startsWith(kBarPrefix); }

    bool isValid() const override { return timeline_ && timeline_->hasAccessibleKey(key_); }
    // A painted part has no QObject behind it, so Qt cannot find its interface through an object;
    // that is why accessibleItem() registers it by id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        return timeline_ ? timeline_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        return timeline_ ? QAccessible::queryAccessibleInterface(timeline_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && timeline_ ? timeline_->accessibleName(key_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return timeline_ ? timeline_->accessibleRect(key_) : QRect(); }
    QAccessible::Role role() const override
    {
        // A bar can be pressed and a dot cannot, in step with interface_cast() and actionNames().
        return isBar() ? QAccessible::Button : QAccessible::StaticText;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        // This return has to come first: an invalid item may have lost its timeline, and the lines
        // below dereference it.
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        if (isBar()) {
            state.focusable = true;
            state.focused = timeline_->isAccessibleFocused(key_);
        }
        // rect() is in screen coordinates, so the viewport is moved there too before the two are
        // compared. A bar scrolled out of view is thus offscreen, while invisible speaks of the
        // whole timeline.
        const QRect shown = timeline_->viewport()->rect().translated(
            timeline_->viewport()->mapToGlobal(QPoint(0, 0)));
        state.invisible = !timeline_->isVisible();
        state.offscreen = !shown.intersects(rect());
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface && isBar()) {
            // The cast matters because the result is a void pointer: with two base classes the
            // action part lies at another address than the object itself, and a plain "this" would
            // be read as the wrong type.
            return static_cast<QAccessibleActionInterface*>(this);
        }
        return nullptr;
    }

    QStringList actionNames() const override
    {
        return isBar() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && timeline_) {
            timeline_->pressAccessible(key_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Turns null when the widget is destroyed, which the methods above test for, since Qt may
    // still hold the item then.
    QPointer<CalendarTimeline> timeline_;
    QString key_;
};

// The timeline itself: its children are the painted dots and bars.
class TimelineAccessible : public QAccessibleWidget {
public:
    explicit TimelineAccessible(CalendarTimeline* timeline)
        : QAccessibleWidget(timeline, QAccessible::Client)
    {
    }

    int childCount() const override { return int(timeline()->accessibleKeys().size()); }
    // The index counts in the order of accessibleKeys(). If the first row has two bars, 0 is its
    // dot, 1 and 2 are the bars and 3 is the dot of the second row.
    QAccessibleInterface* child(int index) const override
    {
        const QStringList keys = timeline()->accessibleKeys();
        return index >= 0 && index < keys.size() ? timeline()->accessibleItem(keys[index])
                                                 : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Compared by key, not by pointer. An interface of another type fails the cast and gives
        // -1, as does an item whose key is no longer listed.
        const auto* item = dynamic_cast<const TimelineItemAccessible*>(child);
        return item ? int(timeline()->accessibleKeys().indexOf(item->key())) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (const QString& key : timeline()->accessibleKeys()) {
            if (timeline()->accessibleRect(key).contains(x, y)) {
                return timeline()->accessibleItem(key);
            }
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        // Bars are not widgets, so Qt's own focus stops at the timeline; the bar within it comes
        // from focusedBarId_ and counts only while the timeline has the focus.
        if (const std::optional<QString> bar = timeline()->focusedBarId();
            bar && timeline()->hasFocus()) {
            return timeline()->accessibleItem(kBarPrefix + *bar);
        }
        return QAccessibleWidget::focusChild();
    }

private:
    // The static cast holds because the factory creates this class for nothing but a
    // CalendarTimeline.
    CalendarTimeline* timeline() const { return static_cast<CalendarTimeline*>(widget()); }
};

QAccessibleInterface* timelineAccessibleFactory(const QString&, QObject* object)
{
    if (auto* timeline = qobject_cast<CalendarTimeline*>(object)) {
        return new TimelineAccessible(timeline);
    }
    // Null means "not mine" and leaves the object to the other factories.
    return nullptr;
}

}  // namespace

void installTimelineAccessibility()
{
    // The static's initialiser runs once, so later calls of this function do not install the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&timelineAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void CalendarTimeline::announceFocus()
{
    // With no assistive client active, no item is created just to be announced. focusBar() sets
    // focusedBarId_ before it calls this.
    if (!QAccessible::isActive() || !focusedBarId_ || !hasFocus()) {
        return;
    }
    QAccessibleEvent focus(accessibleItem(kBarPrefix + *focusedBarId_), QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

// ---- What the screen reader sees ----

QStringList CalendarTimeline::accessibleKeys() const
{
    QStringList keys;
    const std::vector<std::pair<int, int>> order = barsInReadingOrder();
    // Runs through the order once across all rows, which works because the order is sorted by row.
    // A row without bars adds its dot alone and leaves next where it is.
    size_t next = 0;
    for (int row = 0; row < rowCount(); ++row) {
        keys << kDotPrefix + rows_[size_t(row)].vehicle.id();
        for (; next < order.size() && order[next].first == row; ++next) {
            keys << kBarPrefix + eventOf(row, order[next].second).id;
        }
    }
    return keys;
}

bool CalendarTimeline::hasAccessibleKey(const QString& key) const
{
    // A bar exists here if it has a box in the layout; an event without a box has no accessible
    // child. A key without the bar prefix is taken for a dot.
    if (key.startsWith(kBarPrefix)) {
        return locateBar(key.mid(kBarPrefix.size())).has_value();
    }
    const QString vehicleId = key.mid(kDotPrefix.size());
    return std::any_of(rows_.begin(), rows_.end(), [&vehicleId](const CalendarRow& row) {
        return row.vehicle.id() == vehicleId;
    });
}

QString CalendarTimeline::accessibleName(const QString& key) const
{
    if (key.startsWith(kBarPrefix)) {
        // While a bar is dragged it reads out the moved times.
        const std::optional<FleetEvent> shown = shownEvent(key.mid(kBarPrefix.size()));
        return shown ? eventBarAccessibleName(*shown, now_) : QString();
    }
    const QString vehicleId = key.mid(kDotPrefix.size());
    // rows_ and cache_ run in parallel, so the index found in one is used in the other.
    for (size_t row = 0; row < rows_.size(); ++row) {
        if (rows_[row].vehicle.id() == vehicleId) {
            return vehicleStatusDotAccessibleName(cache_[row].status, cache_[row].hasOverdue);
        }
    }
    return {};
}

QRect CalendarTimeline::accessibleRect(const QString& key) const
{
    QRectF rect;
    if (key.startsWith(kBarPrefix)) {
        const std::optional<QRectF> bar = barRect(key.mid(kBarPrefix.size()));
        if (!bar) {
            return {};
        }
        rect = *bar;
    } else {
        const QString vehicleId = key.mid(kDotPrefix.size());
        for (size_t row = 0; row < rows_.size(); ++row) {
            if (rows_[row].vehicle.id() == vehicleId) {
                // The dot's box ends 16 before the right edge of the label column and is 14 wide,
                // so it starts at the label width minus 30.
                const qreal x = kCalendarLabelWidth - kCellPadding - kDotBox;
                rect = QRectF(x, rowTop(int(row)) + (kRowHeight - kDotBox) / 2.0, kDotBox, kDotBox);
            }
        }
    }
    // Rounded outwards to whole pixels, so that no edge of the part is cut off, and then moved
    // from the viewport to the screen.
    return rect.toAlignedRect().translated(viewport()->mapToGlobal(QPoint(0, 0)));
}

bool CalendarTimeline::isAccessibleFocused(const QString& key) const
{
    return hasFocus() && focusedBarId_ && key == kBarPrefix + *focusedBarId_;
}

void CalendarTimeline::pressAccessible(const QString& key)
{
    if (!key.startsWith(kBarPrefix)) {
        return;
    }
    if (const std::optional<std::pair<int, int>> bar = locateBar(key.mid(kBarPrefix.size()));
        bar && onSelectEvent) {
        // A copy of its own, so the event outlives any change the callback makes to the timeline's
        // content.
        const FleetEvent event = eventOf(bar->first, bar->second);
        onSelectEvent(event);
    }
}

// Returns the same item for a key as long as Qt still holds it, so clients keep a steady object.
// If Qt has dropped the item, the old id finds nothing and a new item takes over the key.
QAccessibleInterface* CalendarTimeline::accessibleItem(const QString& key) const
{
    const auto known = accessibleIds_.constFind(key);
    if (known != accessibleIds_.constEnd()) {
        if (QAccessibleInterface* item = QAccessible::accessibleInterface(*known)) {
            return item;
        }
    }
    auto* item = new TimelineItemAccessible(const_cast<CalendarTimeline*>(this), key);
    // Registering hands the item to Qt's accessibility cache, which manages its life from here on;
    // the timeline keeps the id alone.
    accessibleIds_.insert(key, QAccessible::registerAccessibleInterface(item));
    return item;
}

// Must run after the new rows and boxes are in place, since it checks the remembered keys against
// them. If no item was ever asked for, there is nothing to drop and no event is sent.
void CalendarTimeline::dropStaleAccessibleItems()
{
    if (accessibleIds_.isEmpty()) {
        return;
    }
    for (auto it = accessibleIds_.begin(); it != accessibleIds_.end();) {
        if (hasAccessibleKey(it.key())) {
            ++it;
        } else {
            // The id is read from the entry, so the interface is deleted before the entry is
            // erased.
            QAccessible::deleteAccessibleInterface(it.value());
            it = accessibleIds_.erase(it);
        }
    }
    if (QAccessible::isActive()) {
        // Sent even when nothing was dropped, because bars may have been added or changed places
        // and clients must read the children again.
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
}

}  // namespace welmora::fleet
