#include "views/widgets/PanelStates.h"

#include "views/widgets/BusyIndicator.h"
#include "views/widgets/ErrorPanel.h"

#include <QStackedLayout>

#include <QVBoxLayout>
#include <algorithm>

namespace welmora::views {
namespace {

// A stack that, unless it fills its place, is exactly as tall as the view in
// sight. QStackedLayout takes the tallest height-for-width of all its views,
// the hidden ones included, so a tall empty state would stretch a short list
// shown after it.
class ViewStack final : public QStackedLayout {
public:
    ViewStack(QWidget* parent, bool fill) : QStackedLayout(parent), fill_(fill) {}

    bool hasHeightForWidth() const override
    {
        if (fill_) {
            return QStackedLayout::hasHeightForWidth();
        }
        return currentWidget() && currentWidget()->hasHeightForWidth();
    }
    int heightForWidth(int width) const override
    {
        if (fill_) {
            return QStackedLayout::heightForWidth(width);
        }
        QWidget* current = currentWidget();
        if (!current || !current->hasHeightForWidth()) {
            return -1;
        }
        return std::max(current->heightForWidth(width), current->minimumSizeHint().height());
    }
    QSize sizeHint() const override
    {
        if (fill_ || !currentWidget()) {
            return QStackedLayout::sizeHint();
        }
        return currentWidget()->sizeHint();
    }
    QSize minimumSize() const override
    {
        if (fill_ || !currentWidget()) {
            return QStackedLayout::minimumSize();
        }
        return currentWidget()->minimumSizeHint().expandedTo(currentWidget()->minimumSize());
    }

private:
    bool fill_;
};

}  // namespace

PanelStates::PanelStates(QWidget* loadingView, QWidget* emptyView, QWidget* contentView, bool fill,
                         QWidget* parent)
    : QWidget(parent),
      stackBox_(new QWidget),
      stack_(new ViewStack(stackBox_, fill)),
      loadingView_(loadingView),
      emptyView_(emptyView),
      contentView_(contentView),
      errorView_(new QWidget),
      errorLayout_(new QVBoxLayout(errorView_)),
      fill_(fill)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(stackBox_);
    stack_->setContentsMargins(0, 0, 0, 0);
    errorLayout_->setContentsMargins(fill ? QMargins(28, 28, 28, 28) : QMargins());
    for (QWidget* view : {loadingView_, emptyView_, contentView_, errorView_}) {
        if (view) {
            stack_->addWidget(view);
        }
    }
    show(loadingView_, State::loading);
}

QWidget* PanelStates::makeSpinner(int diameter, qreal lineWidth)
{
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
    show(emptyView_ ? emptyView_ : contentView_, State::empty);
}

void PanelStates::showContent()
{
    show(contentView_, State::content);
}

void PanelStates::showError(const QString& message, const QString& details,
                            std::function<void()> retry)
{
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
            each->setSizePolicy(QSizePolicy::Preferred,
                                each == view ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        }
    }
    stack_->setCurrentWidget(view);
    stack_->invalidate();
    stackBox_->updateGeometry();
}

}  // namespace welmora::views
