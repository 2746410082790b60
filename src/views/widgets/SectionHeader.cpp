/*
 * Lays out one row: an icon box, a column of one or two elided labels and, when given, a trailing
 * widget. The whole row is built in the constructor, and the text column takes the spare width.
 */
#include "views/widgets/SectionHeader.h"

#include "views/widgets/ElidedLabel.h"
#include "views/widgets/IconBox.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace welmora::views {

SectionHeader::SectionHeader(icons::Glyph glyph, const QString& title, const QString& description,
                             QWidget* trailing, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sectionHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new IconBox(glyph, 34, 8, 17, theme::colors::surface, this), 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new ElidedLabel(title, 2, this);
    title_->setObjectName(QStringLiteral("sectionHeaderTitle"));
    title_->setFont(theme::fontPx(14.5, QFont::DemiBold));
    texts->addWidget(title_);
    // Without a text no label is made and description_ stays null, so a caller of
    // descriptionLabel() must check it.
    if (!description.isEmpty()) {
        description_ = new ElidedLabel(description, 2, this);
        description_->setObjectName(QStringLiteral("sectionHeaderDescription"));
        description_->setFont(theme::font(theme::TextRole::bodySmall));
        description_->setColor(theme::colors::textSecondary);
        texts->addWidget(description_);
    }
    // The texts keep to the top of the row when a trailing widget is taller.
    texts->addStretch(1);
    row->addLayout(texts, 1);
    if (trailing) {
        // The layout makes this header the parent of the widget, which is then deleted with it.
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

}  // namespace welmora::views
