/*
 * Draws a combo box whose chosen item is cut to the room available, with the full text in a
 * tooltip when it was cut. Painting and the tooltip both use shownText(), so they agree on whether
 * something is missing.
 */
#include "fleet/ui/ColumnPicker.h"

#include <QHelpEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>

#include <algorithm>

namespace welmora::fleet {

ColumnPicker::ColumnPicker(QWidget* parent) : QComboBox(parent)
{
    // The width hint follows 20 characters instead of the longest item, so long items do not widen
    // the form.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(20);
}

void ColumnPicker::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Just the local style option is changed; the item keeps its full text.
    option.currentText = shownText(option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

bool ColumnPicker::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        if (shownText(option) != option.currentText) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), option.currentText,
                               this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QComboBox::event(event);
}

QString ColumnPicker::shownText(const QStyleOptionComboBox& option) const
{
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const int icon = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
    // A field 200 wide with a 16 pixel icon leaves 200 - 20 - 4 = 176 for the text; a very narrow
    // field gives 0, not a negative width.
    return fontMetrics().elidedText(option.currentText, Qt::ElideRight,
                                    std::max(0, field.width() - icon - 4));
}

}  // namespace welmora::fleet
