/*
 * Shows a trend as one coloured chevron or dash and puts the delta text in the tooltip, with glyph
 * and colour both chosen from the same Trend value.
 */
#include "shell/dashboard/TrendChip.h"

#include "views/theme/Icons.h"
#include "views/theme/ThemeColors.h"

#include <QHBoxLayout>

namespace welmora::shell {

namespace c = views::theme::colors;
using views::icons::Glyph;

TrendChip::TrendChip(const QString& deltaText, Trend trend, QWidget* parent)
    : QWidget(parent), trend_(trend)
{
    setObjectName(QStringLiteral("trendChip"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const Glyph glyph = trend == Trend::up     ? Glyph::chevronUp
                        : trend == Trend::down ? Glyph::chevronDown
                                               : Glyph::minus;
    // colour() reads trend_, which the initialiser list has already set by now.
    layout->addWidget(new views::IconView(glyph, colour(), 13, this));
    setToolTip(deltaText);
}

QColor TrendChip::colour() const
{
    switch (trend_) {
    case Trend::up:
        return c::success;
    case Trend::down:
        return c::error;
    case Trend::none:
        break;
    }
    return c::textMuted;
}

}  // namespace welmora::shell
