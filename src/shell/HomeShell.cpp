#include "shell/HomeShell.h"

#include "services/AppServices.h"
#include "shell/NavigationSidebar.h"

#include "views/async/Spawn.h"
#include "views/navigation/LeaveGuard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>

namespace welmora::shell {

HomeShell::HomeShell(services::AppServices& services, const services::PageFactory& createPage,
                     QWidget* parent)
    : QWidget(parent), services_(services), createPage_(createPage)
{
    setObjectName(QStringLiteral("homeShell"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    sidebar_ = new NavigationSidebar(
        navigationEntries(), selected_, [this](int index) { selectPage(index); }, this);
    stack_ = new QStackedWidget(this);
    stack_->setObjectName(QStringLiteral("pageStack"));
    for (int i = 0; i < services::pages::count; ++i) {
        stack_->addWidget(new QWidget(stack_));
    }
    stack_->setCurrentIndex(selected_);
    row->addWidget(sidebar_);
    row->addWidget(stack_, 1);

    services_.navigationRequest.listen(this, [this] { onNavigationRequest(); });

    // Ctrl+1 … Ctrl+7 pick the sidebar's entries while the focus is in the
    // shell, so not while a dialog or a pushed screen lies over it.
    for (int i = 0; i < services::pages::count; ++i) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), this);
        shortcut->setObjectName(QStringLiteral("pageShortcut%1").arg(i));
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, i] { selectPage(i); });
    }
}

QWidget* HomeShell::page(int index) const
{
    if (index < 0 || index >= services::pages::count) {
        return nullptr;
    }
    if (QWidget* built = pages_[size_t(index)]) {
        return built;
    }
    // Building a page changes nothing a caller of page() can see but the page.
    return const_cast<HomeShell*>(this)->buildPage(index);
}

QWidget* HomeShell::builtPage(int index) const
{
    if (index < 0 || index >= services::pages::count) {
        return nullptr;
    }
    return pages_[size_t(index)];
}

QWidget* HomeShell::buildPage(int index)
{
    QWidget* built = createPage_(index, services_, stack_);
    pages_[size_t(index)] = built;
    // The page takes its stand-in's place; the page shown stays the same.
    QWidget* standIn = stack_->widget(index);
    stack_->insertWidget(index, built);
    stack_->removeWidget(standIn);
    delete standIn;
    // Taking out the stand-in in sight would let the stack show another page.
    stack_->setCurrentIndex(selected_);
    // The first page shown takes the focus from where the window put it as
    // it opened (the first entry of the sidebar, or nothing).
    const QWidget* focused = window()->focusWidget();
    if (index == selected_ && (!focused || !stack_->isAncestorOf(focused))) {
        focusPage(index);
    }
    return built;
}

void HomeShell::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The first frame is out: the pages are built in the idle turns after
    // it, the one in sight first, so that hidden pages listen as they always
    // did.
    if (!idleBuildStarted_) {
        idleBuildStarted_ = true;
        buildNextPageLater();
    }
}

void HomeShell::buildNextPageLater()
{
    QTimer::singleShot(0, this, [this] {
        // The page in sight first, then the others in their order.
        int next = pages_[size_t(selected_)] ? -1 : selected_;
        for (int i = 0; next < 0 && i < services::pages::count; ++i) {
            if (!pages_[size_t(i)]) {
                next = i;
            }
        }
        if (next >= 0) {
            buildPage(next);
            buildNextPageLater();
        }
    });
}

QWidget* HomeShell::currentPage() const
{
    return page(selected_);
}

void HomeShell::selectPage(int index)
{
    if (index < 0 || index >= services::pages::count || index == selected_ || asking_) {
        return;
    }
    auto* guard = dynamic_cast<views::LeaveGuard*>(currentPage());
    if (guard && guard->hasUnsavedChanges()) {
        views::spawn(this, leaveThenSelect(index));
        return;
    }
    revealPage(index);
}

QCoro::Task<void> HomeShell::leaveThenSelect(int index)
{
    QPointer<HomeShell> self(this);
    asking_ = true;
    // The sidebar keeps showing the page in sight until it may be left.
    sidebar_->setSelectedIndex(selected_);
    auto* guard = dynamic_cast<views::LeaveGuard*>(currentPage());
    bool mayLeave = false;
    std::exception_ptr error;
    try {
        mayLeave = co_await guard->confirmLeave();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    asking_ = false;
    if (error) {
        std::rethrow_exception(error);
    }
    if (mayLeave) {
        revealPage(index);
    }
}

void HomeShell::revealPage(int index)
{
    if (index < 0 || index >= services::pages::count || index == selected_) {
        return;
    }
    page(index);
    if (QWidget* focused = QApplication::focusWidget(); focused && stack_->isAncestorOf(focused)) {
        focused->clearFocus();
    }
    selected_ = index;
    sidebar_->setSelectedIndex(index);
    stack_->setCurrentIndex(index);
    focusPage(index);
    emit pageChanged(index);
}

// Left to itself the stack would hand the focus to the first control of the
// new page, mostly the header's primary button, where a space typed next
// would press it. The focus leaves the old page first and then goes to the
// new page itself, unless the page put it somewhere as it was shown (the
// calendar's grid); Tab goes on from there.
void HomeShell::focusPage(int index)
{
    QWidget* shown = pages_[size_t(index)];
    const QWidget* focused = QApplication::focusWidget();
    if (focused && shown->isAncestorOf(focused)) {
        return;
    }
    shown->setFocus(Qt::OtherFocusReason);
}

// Takes the request and clears it before switching, so that the request is
// empty again by the time the new page shows; clearing calls this once more,
// and that call finds nothing to do.
void HomeShell::onNavigationRequest()
{
    const std::optional<int> request = services_.navigationRequest.value();
    if (!request) {
        return;
    }
    services_.navigationRequest.set(std::nullopt);
    selectPage(*request);
}

}  // namespace welmora::shell
