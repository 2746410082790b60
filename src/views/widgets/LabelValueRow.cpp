#include "views/widgets/LabelValueRow.h"

#include "views/widgets/CopyButton.h"
#include "views/theme/Theme.h"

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

    const bool empty = value.trimmed().isEmpty();
    value_ =
        theme::makeLabel(empty ? QStringLiteral("—") : value, theme::TextRole::bodyMedium, this);
    value_->setObjectName(QStringLiteral("rowValue"));
    QFont f = value_->font();
    f.setWeight(QFont::DemiBold);
    value_->setFont(f);
    value_->setWordWrap(true);
    value_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(value_, 1, Qt::AlignTop);

    if (copyable && !empty) {
        copy_ = new CopyButton(value, 17, this);
        row->addWidget(copy_, 0, Qt::AlignTop);
    }
}

}  // namespace welmora::views
