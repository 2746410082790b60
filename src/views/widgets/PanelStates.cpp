/*
 * Switches a panel between its views, which all sit in one stacked widget. Every change goes
 * through show(), which records the state, adjusts the size policies when the panel does not fill
 * its page, and then turns the stack. The error view is an empty container made here, and
 * showError builds a new panel in it each time.
 */
#include "views/widgets/PanelStates.h"

#include "views/widgets/BusyIndicator.h"
#include "views/widgets/ErrorPanel.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace welmora::views {

PanelStates::PanelStates(QWidget* loadingView, QWidget* emptyView, QWidget* contentView, bool fill,
                         QWidget* parent)
    : QWidget(parent),
      stack_(new QStackedWidget),
      loadingView_(loadingView),
      emptyView_(emptyView),
      contentView_(contentView),
      errorView_(new QWidget),
      errorLayout_(new QVBoxLayout(errorView_)),
      fill_(fill)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(stack_);
    errorLayout_->setContentsMargins(fill ? QMargins(28, 28, 28, 28) : QMargins());
    // The stack becomes the parent of each view added, and a missing empty view is skipped.
    for (QWidget* view : {loadingView_, emptyView_, contentView_, errorView_}) {
        if (view) {
            stack_->addWidget(view);
        }
    }
    show(loadingView_, State::loading);
}

QWidget* PanelStates::makeSpinner(int diameter, qreal lineWidth)
{
    // Returned without a parent, so the caller must place it or own it.
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addStretch(1);
    layout->addWidget(new BusyIndicator(diameter, lineWidth), 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return box;
}

void PanelStates::showLoading()
{
    show(loadingView_, State::loading);
}

void PanelStates::showEmpty()
{
    // Without an empty view the content is shown instead, but state() still reports empty.
    show(emptyView_ ? emptyView_ : contentView_, State::empty);
}

void PanelStates::showContent()
{
    show(contentView_, State::content);
}

void PanelStates::showError(const QString& message, const QString& details,
                            std::function<void()> retry)
{
    // Empties the layout down to the stretches of the previous error. Deleting an item does not
    // delete its widget, hence the separate step for the old panel.
    while (QLayoutItem* item = errorLayout_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();  // its retry button may be the sender
        }
        delete item;
    }
    errorPanel_ = new ErrorPanel(message, details, std::move(retry));
    if (fill_) {
        errorLayout_->addStretch(1);
    }
    errorLayout_->addWidget(errorPanel_);
    if (fill_) {
        errorLayout_->addStretch(1);
    }
    show(errorView_, State::error);
}

void PanelStates::show(QWidget* view, State state)
{
    state_ = state;
    if (!fill_) {
        // Only the view in sight takes room: the panel is as tall as what it shows.
        for (int i = 0; i < stack_->count(); ++i) {
            QWidget* each = stack_->widget(i);
            // A stacked widget asks for the height of its tallest page, but a page with an Ignored
            // vertical policy counts as 0. The horizontal policy stays Preferred, so the width
            // still allows for the widest view. This replaces any size policy the views came with.
            each->setSizePolicy(QSizePolicy::Preferred,
                                each == view ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        }
    }
    stack_->setCurrentWidget(view);
    // Tells the outer layout to ask for the size again after the policies changed.
    stack_->updateGeometry();
}

}  // namespace welmora::views
