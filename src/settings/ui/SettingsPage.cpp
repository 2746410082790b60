/*
 * Runs the settings page around one company form. load() reads the stored profile, fills the tabs
 * and swaps the spinner for the content; later changes to the form arrive through stateChanged and
 * end in refreshHeader(), which works out the save button and the tab's dot afresh. A tab click
 * and confirmLeave() both go through settleUnsavedCompany(), where switching_ keeps a second
 * question from opening while one is under way. The page may be destroyed during a co_await, so
 * the coroutines check a QPointer before they touch members again.
 */
#include "settings/ui/SettingsPage.h"

#include "services/AppServices.h"
#include "settings/ui/BackupTab.h"
#include "settings/ui/CompanyTab.h"
#include "settings/ui/GeneralTab.h"
#include "settings/ui/SecurityTab.h"
#include "store/records/ErrorText.h"
#include "store/records/Records.h"
#include "store/records/UserErrorText.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/theme/FocusRing.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Accessibility.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/PageHeader.h"
#include "views/widgets/PanelStates.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace welmora::settings {

namespace c = views::theme::colors;
using views::icons::Glyph;

// One tab of the bar: its label, a blue underline when selected and, while
// the company form is unsaved, an amber dot after the label.
class SettingsTabButton : public QAbstractButton {
public:
    SettingsTabButton(const QString& label, QWidget* parent) : QAbstractButton(parent)
    {
        // Marked first: the text below already makes the interface a reader sees.
        views::setAccessibleSelected(this, false);
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    bool isSelected() const { return selected_; }
    void setSelected(bool selected)
    {
        selected_ = selected;
        views::setAccessibleSelected(this, selected);
        update();
    }
    bool hasDot() const { return dot_; }
    void setDot(bool dot)
    {
        if (dot_ != dot) {
            dot_ = dot;
            setProperty("unsavedDot", dot);
            update();
        }
    }

    QSize sizeHint() const override
    {
        // The dot's room is always there: the tabs keep their width and place when it shows.
        const QFontMetrics metrics(labelFont(true));
        // Measured with the bolder font of the selected state: a label 50 wide gives 28 + 50 + 6 +
        // 6 = 90 by 44.
        return {kPadding * 2 + metrics.horizontalAdvance(text()) + kDotGap + kDot, 44};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The focus ring shows only when the keyboard brought the focus here.
        if (views::showsFocusRing(this)) {
            p.setPen(QPen(c::accent, 1));
            p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 4.5, -1.5, -4.5), 4, 4);
        }
        const QFont font = labelFont(selected_);
        p.setFont(font);
        p.setPen(selected_ || underMouse() ? c::text : c::textMuted);
        const QFontMetrics metrics(font);
        const int textWidth = metrics.horizontalAdvance(text());
        // Centred with the dot's room, so that neither the bolder selected
        // label nor the dot moves the label.
        const QRect textRect((width() - textWidth - kDotGap - kDot) / 2, 0, textWidth, height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
        if (dot_) {
            p.setPen(Qt::NoPen);
            p.setBrush(c::warning);
            // QRect::right() is the last pixel inside, hence the + 1. In a tab 90 wide with a
            // label of 50, the text covers 14 to 63 and the dot 70 to 76, which leaves the padding
            // of 14 on the right.
            p.drawEllipse(
                QRectF(textRect.right() + 1 + kDotGap, height() / 2.0 - kDot / 2.0, kDot, kDot));
        }
        if (selected_) {
            p.fillRect(QRect(0, height() - 2, width(), 2), c::accent);
        }
    }
    // The text colour depends on underMouse(), so entering and leaving each ask for a repaint.
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    static constexpr int kPadding = 14;
    static constexpr int kDot = 6;
    static constexpr int kDotGap = 6;

    static QFont labelFont(bool selected)
    {
        return views::theme::fontPx(12.5, selected ? QFont::DemiBold : QFont::Medium);
    }

    bool selected_ = false;
    bool dot_ = false;
};

namespace {

// The bar of tabs with a border along its bottom.
class SettingsTabBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // A parent paints before its children, so the underline of the selected tab lies over this
    // border where they meet.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), c::border);
    }
};

const QString kLoadFailed = QStringLiteral("Nie udało się wczytać ustawień.");
const QString kSaveLabel = QStringLiteral("Zapisz zmiany");
const QString kSavedLabel = QStringLiteral("Zapisano");

}  // namespace

SettingsPage::SettingsPage(services::AppServices& services, QWidget* parent)
    : QWidget(parent), services_(services)
{
    setObjectName(QStringLiteral("settingsPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    QWidget* loadingView = views::PanelStates::makeSpinner(32, 3);
    loadingView->setObjectName(QStringLiteral("settingsLoading"));
    auto* contentView = new QWidget;
    contentView->setObjectName(QStringLiteral("settingsContent"));
    auto* content = new QVBoxLayout(contentView);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    general_ = new GeneralTab;
    company_ = new CompanyTab(services_);
    connect(company_, &CompanyTab::stateChanged, this, [this] { refreshHeader(); });
    content->addWidget(buildHeader());
    content->addWidget(buildTabBar());
    tabs_ = new QStackedWidget;
    // The order must follow SettingsTab, because selectTab() uses the enum value as the index into
    // this stack.
    tabs_->addWidget(general_);
    tabs_->addWidget(company_);
    tabs_->addWidget(new SecurityTab(services_.auditLog));
    tabs_->addWidget(new BackupTab(services_));
    content->addWidget(tabs_, 1);
    states_ = new views::PanelStates(loadingView, nullptr, contentView, true);
    states_->errorView()->setObjectName(QStringLiteral("settingsLoadError"));
    outer->addWidget(states_);

    // Needs the header, the bar and the stack, so it comes after all three are built. It runs
    // before load() so that the page has a consistent tab while the spinner still shows.
    selectTab(SettingsTab::general);
    views::spawn(this, load());
}

SettingsPage::~SettingsPage() = default;

bool SettingsPage::isSaving() const
{
    return company_->isSaving();
}

bool SettingsPage::isDirty() const
{
    return company_->isDirty();
}

const std::optional<QString>& SettingsPage::shownLogoPath() const
{
    return company_->shownLogoPath();
}

QWidget* SettingsPage::buildHeader()
{
    saveButton_ = new QPushButton(kSaveLabel);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    views::theme::setVariant(saveButton_, "filled");
    saveButton_->setCursor(Qt::PointingHandCursor);
    saveButton_->setIconSize(QSize(16, 16));
    saveButton_->setIcon(views::icons::icon(Glyph::check, c::onAccent, 16));
    saveBusy_ = new views::ButtonBusyIcon(saveButton_, c::onAccent, 16, 2);
    connect(saveButton_, &QPushButton::clicked, this, [this] {
        // The page is a parameter, not a capture: parameters are copied into the coroutine's
        // frame, while captures live in the lambda object, which is gone once this click handler
        // returns.
        auto save = [](SettingsPage* page) -> QCoro::Task<void> {
            QPointer<SettingsPage> self(page);
            const bool saved = co_await page->company_->saveCompany();
            if (saved && self) {
                // A page that loaded without a profile has one from here on, so the button may
                // read "Zapisano".
                self->profileStored_ = true;
                self->refreshHeader();
            }
        };
        views::spawn(this, save(this));
    });
    return new views::PageHeader(QStringLiteral("Ustawienia"),
                                 QStringLiteral("Konfiguracja programu i dane drukowane na "
                                                "protokołach"),
                                 {saveButton_});
}

QWidget* SettingsPage::buildTabBar()
{
    auto* bar = new SettingsTabBar;
    bar->setObjectName(QStringLiteral("settingsTabBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 0, 28, 0);
    row->setSpacing(4);
    const std::array<std::pair<QString, QString>, 4> tabs{{
        {QStringLiteral("Ogólne"), QStringLiteral("tabGeneral")},
        {QStringLiteral("Firma"), QStringLiteral("tabCompany")},
        {QStringLiteral("Bezpieczeństwo"), QStringLiteral("tabSecurity")},
        {QStringLiteral("Kopia zapasowa"), QStringLiteral("tabBackup")},
    }};
    for (size_t i = 0; i < tabs.size(); ++i) {
        auto* button = new SettingsTabButton(tabs[i].first, bar);
        button->setObjectName(tabs[i].second);
        // The position in the array is the enum value, so the rows above must keep the order of
        // SettingsTab. A fifth tab also needs a larger tabButtons_.
        const auto tab = static_cast<SettingsTab>(i);
        connect(button, &QAbstractButton::clicked, this, [this, tab] { requestTab(tab); });
        tabButtons_[i] = button;
        row->addWidget(button);
    }
    row->addStretch(1);
    return bar;
}

// Switches without asking. Callers must have settled unsaved company data first, as switchTab()
// does; the constructor may call it directly because nothing has been typed yet.
void SettingsPage::selectTab(SettingsTab tab)
{
    tab_ = tab;
    tabs_->setCurrentIndex(static_cast<int>(tab));
    for (size_t i = 0; i < tabButtons_.size(); ++i) {
        tabButtons_[i]->setSelected(static_cast<size_t>(tab) == i);
    }
    refreshHeader();
}

void SettingsPage::requestTab(SettingsTab tab)
{
    views::spawn(this, switchTab(tab));
}

// Derives everything from the current state and remembers nothing, so it can be called after any
// change, in any order.
void SettingsPage::refreshHeader()
{
    if (!saveButton_) {
        return;  // the company tab reports before the header is built
    }
    const bool dirty = company_->isDirty();
    const bool saving = company_->isSaving();
    saveButton_->setVisible(tab_ == SettingsTab::company);
    // Three cases: an edited form reads "Zapisz zmiany" and can be clicked; an unedited form with
    // a stored profile reads "Zapisano"; an unedited form without one reads "Zapisz zmiany" but
    // stays disabled.
    saveButton_->setText(dirty || !profileStored_ ? kSaveLabel : kSavedLabel);
    saveButton_->setEnabled(dirty && !saving);
    saveBusy_->setBusy(saving);
    // The header is built before the tab bar, so the button can still be null when the form
    // reports in between.
    if (tabButtons_[static_cast<size_t>(SettingsTab::company)]) {
        tabButtons_[static_cast<size_t>(SettingsTab::company)]->setDot(dirty);
    }
}

QCoro::Task<void> SettingsPage::load()
{
    QPointer<SettingsPage> self(this);
    loading_ = true;
    loadError_.reset();
    states_->showLoading();

    // The outcome is held in locals, which live in the coroutine's frame, until the check of
    // `self` shows that the members still exist.
    std::optional<store::CompanyProfile> profile;
    std::optional<QString> failure;
    try {
        profile = co_await services_.companyProfile.get();
    } catch (...) {
        failure = store::userErrorTextLogged(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    loading_ = false;
    if (failure) {
        loadError_ = failure;
        // Retrying starts a fresh load(), which clears the old error and brings the spinner back.
        states_->showError(kLoadFailed, *loadError_, [this] { views::spawn(this, load()); });
        co_return;
    }
    general_->setDataFolder(services_.seams.dataDir.root());
    // Set ahead of setProfile(), so that a report from the form during that call already finds the
    // right value.
    profileStored_ = profile.has_value();
    company_->setProfile(profile);
    states_->showContent();
    refreshHeader();
}

QCoro::Task<void> SettingsPage::switchTab(SettingsTab tab)
{
    // A click on the current tab does nothing, and neither does one made while a question or the
    // save that follows it is still running.
    if (tab == tab_ || switching_) {
        co_return;
    }
    // Only the company tab can hold unsaved data here, so leaving another tab needs no question.
    if (tab_ == SettingsTab::company) {
        QPointer<SettingsPage> self(this);
        const bool mayLeave = co_await settleUnsavedCompany();
        if (!self || !mayLeave) {
            co_return;
        }
    }
    selectTab(tab);
}

bool SettingsPage::hasUnsavedChanges() const
{
    return company_->isDirty();
}

QCoro::Task<bool> SettingsPage::confirmLeave()
{
    QPointer<SettingsPage> self(this);
    const bool mayLeave = co_await settleUnsavedCompany();
    // If the page was destroyed while waiting, the answer is false.
    co_return self&& mayLeave;
}

QCoro::Task<bool> SettingsPage::settleUnsavedCompany()
{
    if (!company_->isDirty()) {
        co_return true;
    }
    views::Navigator* navigator = views::Navigator::of(this);
    // Without a navigator there is nowhere to ask, and during another question or its save the
    // outcome is still open. Both refuse to leave, so that unsaved data is not dropped silently.
    if (!navigator || switching_) {
        co_return false;
    }
    QPointer<SettingsPage> self(this);
    // Set before the wait, as other clicks are handled while the dialog is open. Each path on
    // which the page survives resets it; otherwise the tabs would stay locked.
    switching_ = true;
    std::optional<UnsavedChangesChoice> answer = co_await showUnsavedChangesDialog(*navigator);
    if (!self) {
        co_return false;
    }
    switching_ = false;
    // A dialog dismissed without an answer counts as "cancel": the user stays and the edits
    // remain.
    if (!answer || *answer == UnsavedChangesChoice::cancel) {
        co_return false;
    }
    if (*answer == UnsavedChangesChoice::discard) {
        company_->discardChanges();
        co_return true;
    }
    // Locked again for the save, which is a second wait. There is no suspension between the reset
    // above and this line, so no other request can slip in.
    switching_ = true;
    const bool saved = co_await company_->saveCompany();
    if (!self) {
        co_return false;
    }
    switching_ = false;
    // A failed save returns false, which keeps the user on the form.
    co_return saved;
}

}  // namespace welmora::settings
