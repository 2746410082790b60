#include "shell/dashboard/ContentSlot.h"

#include <QVBoxLayout>

namespace welmora::shell {

ContentSlot::ContentSlot(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void ContentSlot::setContent(QWidget* content)
{
    if (content_) {
        // Out of the tree at once, so that nothing finds it while it waits to go.
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    content_ = content;
    if (content_) {
        layout_->addWidget(content_);
    }
}

}  // namespace welmora::shell
