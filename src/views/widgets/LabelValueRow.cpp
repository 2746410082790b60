/*
 * Lays out a label, a value and an optional copy button in one row. The constructor builds the
 * parts and leaves the value to setValue, so the first value and later ones follow the same rules
 * for the dash and the button.
 */
#include "views/widgets/LabelValueRow.h"

#include "views/theme/Theme.h"
#include "views/widgets/CopyButton.h"

#include <QHBoxLayout>
#include <QLabel>

namespace welmora::views {

LabelValueRow::LabelValueRow(const QString& label, const QString& value, bool copyable,
                             QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("labelValueRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* name = theme::makeLabel(label, theme::TextRole::bodyMedium, this);
    name->setObjectName(QStringLiteral("rowLabel"));
    theme::setTone(name, "secondary");
    name->setFixedWidth(labelWidth);
    name->setWordWrap(true);
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(name, 0, Qt::AlignTop);

    value_ = theme::makeLabel(QString(), theme::TextRole::bodyMedium, this);
    value_->setObjectName(QStringLiteral("rowValue"));
    QFont f = value_->font();
    f.setWeight(QFont::DemiBold);
    value_->setFont(f);
    value_->setWordWrap(true);
    value_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(value_, 1, Qt::AlignTop);

    if (copyable) {
        copy_ = new CopyButton(value, 17, this);
        row->addWidget(copy_, 0, Qt::AlignTop);
    }
    // Must come after the copy button is made, since this also decides whether it shows.
    setValue(value);
}

CopyButton* LabelValueRow::copyButton() const
{
    // setValue shows or hides the button explicitly, so isHidden() is right even before the row is
    // on screen, when isVisible() would still be false.
    return copy_ && !copy_->isHidden() ? copy_ : nullptr;
}

void LabelValueRow::setValue(const QString& value)
{
    // A value of spaces alone counts as empty; any other is shown and copied untrimmed.
    const bool empty = value.trimmed().isEmpty();
    value_->setText(empty ? QStringLiteral("—") : value);
    if (copy_) {
        copy_->setText(value);
        copy_->setVisible(!empty);
    }
}

}  // namespace welmora::views
