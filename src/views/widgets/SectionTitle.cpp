/*
 * Builds a row with an upper-cased label on the left and, when given, a pill at the far right.
 */
#include "views/widgets/SectionTitle.h"

#include "views/widgets/StatusPill.h"
#include "views/theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>

namespace welmora::views {

SectionTitle::SectionTitle(const QString& title, StatusPill* pill, QWidget* parent)
    : QWidget(parent), pill_(pill)
{
    setObjectName(QStringLiteral("sectionTitle"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    title_ = theme::makeLabel(QLocale().toUpper(title), theme::TextRole::labelSmall);
    title_->setObjectName(QStringLiteral("sectionTitleText"));
    row->addWidget(title_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // A null pill leaves the title alone in the row; a given one becomes a child of this widget.
    if (pill_) {
        row->addWidget(pill_, 0, Qt::AlignVCenter);
    }
}

}  // namespace welmora::views
