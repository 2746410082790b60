/*
 * Arranges a page's title, subtitle and action widgets in one row and paints the line below them.
 * The labels stay reachable through their getters, while the set of actions is fixed at
 * construction.
 */
#include "views/widgets/PageHeader.h"

#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace welmora::views {

PageHeader::PageHeader(const QString& title, const QString& subtitle,
                       const QList<QWidget*>& actions, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pageHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(28, 20, 28, 18);
    row->setSpacing(0);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = theme::makeLabel(title, theme::TextRole::headlineSmall);
    title_->setObjectName(QStringLiteral("pageTitle"));
    subtitle_ = theme::makeLabel(subtitle, theme::TextRole::bodyMedium);
    subtitle_->setObjectName(QStringLiteral("pageSubtitle"));
    theme::setTone(subtitle_, "secondary");
    subtitle_->setWordWrap(true);
    subtitle_->setVisible(!subtitle.isEmpty());
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    // The stretch gives the texts all the spare width, which pushes the actions to the right edge.
    row->addLayout(texts, 1);

    // The layout makes each action a child of this header. The row's own spacing is 0, so this gap
    // is the whole distance before each action.
    for (QWidget* action : actions) {
        row->addSpacing(12);
        row->addWidget(action, 0, Qt::AlignVCenter);
    }
}

void PageHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The last pixel row: y = 79 at a height of 80, within the bottom margin and so clear of the
    // children.
    p.fillRect(QRect(0, height() - 1, width(), 1), theme::colors::border);
}

}  // namespace welmora::views
