/*
 * Builds the placeholder for an empty list: a column of icon, title, message and optional action,
 * held in the middle by stretches on all four sides. Everything is set up in the constructor;
 * later changes go through the title and message labels.
 */
#include "views/widgets/EmptyState.h"

#include "views/widgets/IconBox.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace welmora::views {

EmptyState::EmptyState(icons::Glyph glyph, const QString& title, const QString& message,
                       QWidget* action, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("emptyState"));
    // Centred both ways by stretches, so that the wrapped texts get their height.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 24, 16, 24);
    auto* row = new QHBoxLayout;
    auto* column = new QWidget(this);
    column->setMaximumWidth(420);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addStretch(1);
    // The column outweighs the side stretches 1000 to 1, so it takes nearly the whole width until
    // it reaches its maximum. In a row 1000 px wide it stops at 420 and the stretches share the
    // other 580, 290 each.
    row->addWidget(column, 1000);
    row->addStretch(1);
    outer->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new IconBox(glyph, 56, 14, 26, theme::colors::card, column), 0,
                      Qt::AlignHCenter);
    layout->addSpacing(16);
    title_ = theme::makeLabel(title, theme::TextRole::titleLarge, column);
    title_->setObjectName(QStringLiteral("emptyTitle"));
    title_->setAlignment(Qt::AlignHCenter);
    title_->setWordWrap(true);
    layout->addWidget(title_);
    layout->addSpacing(6);
    message_ = theme::makeLabel(message, theme::TextRole::bodyMedium, column);
    message_->setObjectName(QStringLiteral("emptyMessage"));
    theme::setTone(message_, "muted");
    message_->setAlignment(Qt::AlignHCenter);
    message_->setWordWrap(true);
    layout->addWidget(message_);
    // Without an action the gap above it is left out too. Adding the action to the layout makes
    // the column its parent, so it is deleted together with this widget.
    if (action) {
        layout->addSpacing(16);
        layout->addWidget(action, 0, Qt::AlignHCenter);
    }
}

}  // namespace welmora::views
