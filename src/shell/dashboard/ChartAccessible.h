#pragma once

namespace welmora::shell {

// Lets a screen reader read a GrowingChart: the chart is a chart named by
// its accessible name, whose children are its painted parts, each a static
// text with its name and value (GrowingChart::partNames). Installed by the
// first chart made.
void installChartAccessibility();

}  // namespace welmora::shell
