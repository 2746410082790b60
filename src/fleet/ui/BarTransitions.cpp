/*
 * Fades calendar bars from one look to another. barLookOf gives the look a bar should have,
 * setTargets keeps one entry per bar id, and the queries work out the state at the time they are
 * given. There is no clock or timer here, so callers must pass times from one and the same clock.
 */
#include "fleet/ui/BarTransitions.h"

#include "fleet/core/FleetEvent.h"
#include "fleet/ui/CalendarUi.h"
#include "views/theme/Motion.h"
#include "views/theme/Theme.h"

#include <algorithm>

namespace welmora::fleet {

using views::theme::withAlpha;

namespace {

QColor mixColors(const QColor& from, const QColor& to, qreal t)
{
    // An invalid colour has nothing to blend, so the target colour shows at once.
    if (!from.isValid() || !to.isValid()) {
        return to;
    }
    const auto mix = [t](qreal a, qreal b) {
        return a + (b - a) * t;
    };
    return QColor::fromRgbF(
        float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())),
        float(mix(from.blueF(), to.blueF())), float(mix(from.alphaF(), to.alphaF())));
}

}  // namespace

BarLook barLookOf(const FleetEventStyle& style, bool selected)
{
    BarLook look;
    look.fill = rgb(style.background);
    look.border = selected ? rgb(style.foreground) : withAlpha(rgb(style.accent), 0.40);
    look.borderWidth = selected ? 1.6 : 1.0;
    look.shadow = selected ? 1.0 : 0.0;
    return look;
}

BarLook mixLooks(const BarLook& from, const BarLook& to, qreal t)
{
    // The ends return the exact looks, free of rounding from the blend.
    if (t <= 0) {
        return from;
    }
    if (t >= 1) {
        return to;
    }
    BarLook look;
    look.fill = mixColors(from.fill, to.fill, t);
    look.border = mixColors(from.border, to.border, t);
    look.borderWidth = from.borderWidth + (to.borderWidth - from.borderWidth) * t;
    look.shadow = from.shadow + (to.shadow - from.shadow) * t;
    return look;
}

BarLook BarTransitions::shown(const Entry& entry, qint64 nowMs)
{
    const qreal progress = std::clamp(qreal(nowMs - entry.startMs) / kDurationMs, 0.0, 1.0);
    static const QEasingCurve curve = views::motion::easeOut();
    return mixLooks(entry.from, entry.to, curve.valueForProgress(progress));
}

void BarTransitions::setTargets(const QHash<QString, BarLook>& targets, qint64 nowMs)
{
    QHash<QString, Entry> next;
    next.reserve(targets.size());
    for (auto it = targets.begin(); it != targets.end(); ++it) {
        const auto known = entries_.constFind(it.key());
        if (known == entries_.constEnd()) {
            // A bar not seen before gets equal looks and a start already a full duration back, so
            // it appears without a fade.
            next.insert(it.key(), Entry{it.value(), it.value(), nowMs - kDurationMs});
        } else if (known->to == it.value()) {
            // An unchanged target keeps its entry, so repeated calls do not restart a running
            // fade.
            next.insert(it.key(), *known);
        } else {
            // Starting from the look shown right now avoids a jump when the target changes in
            // mid-fade.
            next.insert(it.key(), Entry{shown(*known, nowMs), it.value(), nowMs});
            lastStartMs_ = nowMs;
        }
    }
    // Bars missing from the targets are dropped here.
    entries_ = std::move(next);
}

BarLook BarTransitions::lookAt(const QString& id, qint64 nowMs) const
{
    const auto found = entries_.constFind(id);
    return found == entries_.constEnd() ? BarLook{} : shown(*found, nowMs);
}

bool BarTransitions::isMoving(const QString& id, qint64 nowMs) const
{
    const auto found = entries_.constFind(id);
    return found != entries_.constEnd() && nowMs < found->startMs + kDurationMs &&
           found->from != found->to;
}

bool BarTransitions::anyMoving(qint64 nowMs) const
{
    // All fades last equally long, so the one started last also ends last.
    return nowMs < lastStartMs_ + kDurationMs;
}

}  // namespace welmora::fleet
