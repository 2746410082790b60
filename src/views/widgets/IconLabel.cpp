/*
 * Builds an icon and a wrapping text side by side, all in the constructor; only the text label is
 * kept, for callers who change it through textLabel().
 */
#include "views/widgets/IconLabel.h"

#include "views/theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace welmora::views {

IconLabel::IconLabel(icons::Glyph glyph, const QColor& iconColor, const QString& text,
                     QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("iconLabel"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new IconView(glyph, iconColor, 18, this), 0, Qt::AlignTop);
    text_ = theme::makeLabel(text, theme::TextRole::bodyMedium, this);
    text_->setObjectName(QStringLiteral("iconLabelText"));
    theme::setTone(text_, "muted");
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Stretch 1 against the icon's 0 gives the text all the spare width.
    row->addWidget(text_, 1, Qt::AlignTop);
}

}  // namespace welmora::views
