#pragma once

#include <QColor>
#include <QHash>
#include <QString>

namespace welmora::fleet {

struct FleetEventStyle;

// The part of a bar's look that changes smoothly: its fill, its border and
// the shadow under a selected bar (0 none, 1 in full).
struct BarLook {
    QColor fill;
    QColor border;
    qreal borderWidth = 1;
    qreal shadow = 0;
    bool operator==(const BarLook&) const = default;
};

// A bar of the style, selected or not: a 1.6 px border in the foreground and
// the shadow when selected, else a 1 px border in the accent at 40 %.
BarLook barLookOf(const FleetEventStyle& style, bool selected);
// The look `t` of the way (0..1) from `from` to `to`.
BarLook mixLooks(const BarLook& from, const BarLook& to, qreal t);

// Carries each bar from the look it shows to a new one over 140 ms on the
// theme's ease-out curve. Bars are named by their event's id; times are
// milliseconds of one steady clock.
class BarTransitions {
public:
    static constexpr int kDurationMs = 140;

    // The looks the bars end at, from `nowMs` on. A bar seen for the first
    // time takes its look at once; one whose look changed sets off from what
    // it shows now, also in the middle of a change; bars not named are forgotten.
    void setTargets(const QHash<QString, BarLook>& targets, qint64 nowMs);
    // What the bar shows at `nowMs`; a default look for a bar not known.
    BarLook lookAt(const QString& id, qint64 nowMs) const;
    bool isMoving(const QString& id, qint64 nowMs) const;
    bool anyMoving(qint64 nowMs) const;

private:
    struct Entry {
        BarLook from;
        BarLook to;
        qint64 startMs = 0;
    };
    static BarLook shown(const Entry& entry, qint64 nowMs);

    QHash<QString, Entry> entries_;
    qint64 lastStartMs_ = -kDurationMs;
};

}  // namespace welmora::fleet
