#pragma once

#include "shell/dashboard/DashboardFigures.h"
#include "store/records/Records.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace welmora::shell {

// The dashboard's figures of the whole protocol list at a moment: the month
// figures (monthKpis), the chart's days (dailyCounts) and the drafts in list
// order (what attentionEntries picks from the list). The panels that show
// them share one tally, so that a delivered list is read once, not once per
// panel. After a change that kept the list's length, only the rows whose
// record differs from the previous list's are counted again: an unchanged
// row is a copy of the previous record, and telling the two apart reads no
// field. A list of another length, or a new day, is counted whole.
class ProtocolListTally {
public:
    struct Figures {
        MonthKpis kpis;
        DailyCounts daily{};
        std::vector<store::Protocol> drafts;
    };

    ProtocolListTally() = default;
    ~ProtocolListTally();
    ProtocolListTally(const ProtocolListTally&) = delete;
    ProtocolListTally& operator=(const ProtocolListTally&) = delete;

    // The figures of `list` at `now`; valid until the next call.
    const Figures& figuresOf(std::shared_ptr<const std::vector<store::Protocol>> list,
                             const DateTime& now);

private:
    // The instants that begin the previous, this and the next month and each
    // day of the chart (and the day after it), at `now`.
    struct Bounds {
        qint64 previousMonth = 0;
        qint64 thisMonth = 0;
        qint64 nextMonth = 0;
        std::array<qint64, kChartDays + 1> days{};

        bool operator==(const Bounds&) const = default;
    };

    static Bounds boundsAt(const DateTime& now);
    void count(const store::Protocol& protocol, int sign);
    void countWhole();
    // Counts again only the rows that differ; false when too many do.
    bool countChanges(const std::vector<store::Protocol>& list);
    // A list of another length: the rows between the common head and tail.
    bool countInsertedOrRemoved(const std::vector<store::Protocol>& list);

    std::shared_ptr<const std::vector<store::Protocol>> list_;
    std::optional<Bounds> bounds_;
    Figures figures_;
    // The places of the drafts in list_, ascending.
    std::vector<std::size_t> draftRows_;
};

}  // namespace welmora::shell
