/*
 * Shows the protocols of one watched stream as a page that is at any time loading, failed, empty
 * or filled. `showState` chooses among these on each change of the stream, and `updateList`
 * filters the rows and hands them to the list's model. The typed search and the chosen filter are
 * kept in `search_` and `filter_`, whatever the page shows, and are applied once there is data. A
 * new filter or search starts the list anew at its top, while a change of the data only updates
 * its rows. The views are built before anything is listened to, because the handlers use them.
 */
#include "protocols/ui/ProtocolsPage.h"

#include "protocols/core/ProtocolListRules.h"
#include "protocols/ui/ProtocolListModel.h"
#include "protocols/ui/ProtocolListView.h"
#include "protocols/ui/ProtocolScreens.h"
#include "services/AppServices.h"
#include "services/ProtocolParties.h"
#include "store/records/Domain.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/EmptyState.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/PageHeader.h"
#include "views/widgets/SearchField.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace welmora::protocols {

namespace {

namespace c = views::theme::colors;
using views::icons::Glyph;

// The order of the segments in the bar. `setFilter` pairs `segments_[i]` with `kFilters[i]`, so
// the two must stay in step.
constexpr store::ProtocolsFilter kFilters[] = {
    store::ProtocolsFilter::all, store::ProtocolsFilter::issues, store::ProtocolsFilter::returns,
    store::ProtocolsFilter::drafts};

// Serves both the page header and the first-use view. The button is the connection's context, so
// the connection ends with it; `services` is captured by reference and must outlive the button.
QPushButton* issueButton(services::AppServices& services, const QString& text,
                         const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    views::theme::setVariant(button, "filled");
    button->setIcon(views::icons::icon(Glyph::plus, c::onAccent, 16));
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QPushButton::clicked, button,
                     [&services, button] { openIssueWizardAction(services, button); });
    return button;
}

// The look of the single-choice filter: compact segments, the chosen one
// filled, no check mark. Every segment keeps a border, clear until it has the
// focus, so that the focus ring does not make the bar taller.
const char* const kSegmentsStyle = R"(
#protocolsFilterBar { background-color: #111521; border: 1px solid #232939; border-radius: 8px; }
#protocolsFilterBar QPushButton {
    background-color: transparent; color: #AEB4C2; border: 1px solid transparent; border-radius: 6px;
    padding: 4px 12px; font-size: 13px; font-weight: 600; min-height: 20px;
}
#protocolsFilterBar QPushButton:hover { background-color: #171D2C; }
#protocolsFilterBar QPushButton:checked { background-color: #15203A; color: #60A5FA; }
#protocolsFilterBar QPushButton:focus { border: 1px solid #3B82F6; }
)";

}  // namespace

ProtocolsPage::ProtocolsPage(services::AppServices& services, QWidget* parent)
    : QWidget(parent), services_(services)
{
    setObjectName(QStringLiteral("protocolsPage"));
    // Made before `addContent`, which hands it to the list view by reference.
    parties_ = new services::ProtocolParties(services_.protocols, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(
        new views::PageHeader(QStringLiteral("Protokoły"),
                              QStringLiteral("Wszystkie wydania i zwroty pojazdów zastępczych"),
                              {issueButton(services_, QStringLiteral("Wydaj pojazd"),
                                           QStringLiteral("issueButton"), this)},
                              this));

    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_, 1);

    addStateViews();
    addContent();
    stack_->setCurrentWidget(loading_);

    // `updateList` stops this timer, so it has to exist before the first filter request is taken
    // below.
    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(kSearchPauseMs);
    connect(searchTimer_, &QTimer::timeout, this, [this] { updateList(true); });

    // Also needed before `onFilterRequest`, as `updateList` asks this stream for its data.
    protocols_ = services_.protocols.watchAll(this);
    connect(protocols_, &store::WatchBase::changed, this, &ProtocolsPage::showState);
    // A client or vehicle changed (renamed, erased) is shown anew: the tiles
    // read their parties again.
    auto* clients = services_.clients.watchAll(this);
    // Each of the two streams has its own flag, passed by reference, so that the first list of one
    // is not mistaken for a later change of the other.
    connect(clients, &store::WatchBase::changed, this,
            [this] { onPartyRowsChanged(clientsSeen_); });
    auto* vehicles = services_.vehicles.watchAll(this);
    connect(vehicles, &store::WatchBase::changed, this,
            [this] { onPartyRowsChanged(vehiclesSeen_); });
    services_.protocolsFilterRequest.listen(this, [this] { onFilterRequest(); });
    // A request made before this page existed is taken now.
    onFilterRequest();
    // Chooses the first view from the stream as it stands, without waiting for its first
    // `changed`.
    showState();
}

void ProtocolsPage::addStateViews()
{
    loading_ = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading_);
    loadingLayout->addWidget(new views::BusyIndicator, 0, Qt::AlignCenter);
    stack_->addWidget(loading_);

    // Left empty here: `showState` builds the panel anew with the current error text.
    errorView_ = new QWidget;
    errorBox_ = new QVBoxLayout(errorView_);
    errorBox_->setContentsMargins(32, 24, 32, 24);
    stack_->addWidget(errorView_);

    empty_ = new QWidget;
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->setContentsMargins(32, 56, 32, 32);
    auto* emptyState = new views::EmptyState(
        Glyph::protocols, QStringLiteral("Nie masz jeszcze żadnych protokołów"),
        QStringLiteral("Protokół powstaje przy wydaniu pojazdu zastępczego. Aplikacja przeprowadzi "
                       "Cię przez zdjęcia, stan auta i podpis klienta, a na końcu wygeneruje PDF."),
        issueButton(services_, QStringLiteral("Wydaj pierwszy pojazd"),
                    QStringLiteral("issueFirstButton"), this));
    emptyState->setObjectName(QStringLiteral("protocolsEmpty"));
    // The whole width, so that the texts wrap within the page.
    emptyLayout->addWidget(emptyState);
    emptyLayout->addStretch(1);
    stack_->addWidget(empty_);
}

void ProtocolsPage::addContent()
{
    content_ = new QWidget;
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(makeToolbar());
    // The order of its pages matters: `updateList` picks the list as 0 and the "Brak wyników" page
    // as 1.
    results_ = new QStackedWidget(content_);
    list_ =
        new ProtocolListView(services_, *parties_, ProtocolListView::Sizing::scrolls, 32, results_);
    list_->setObjectName(QStringLiteral("protocolsScroll"));
    list_->setAccessibleName(QStringLiteral("Protokoły"));
    results_->addWidget(list_);
    auto* noResultsBox = new QWidget(results_);
    auto* noResultsLayout = new QVBoxLayout(noResultsBox);
    noResultsLayout->setContentsMargins(32, 24, 32, 32);
    noResults_ = new views::EmptyState(
        Glyph::search, QStringLiteral("Brak wyników"),
        QStringLiteral("Żaden protokół nie pasuje do wybranych kryteriów. Zmień filtr lub wyczyść "
                       "wyszukiwanie."),
        nullptr, noResultsBox);
    noResults_->setObjectName(QStringLiteral("protocolsNoResults"));
    noResultsLayout->addWidget(noResults_);
    noResultsLayout->addStretch(1);
    results_->addWidget(noResultsBox);
    contentLayout->addWidget(results_, 1);
    stack_->addWidget(content_);
}

QWidget* ProtocolsPage::makeToolbar()
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("protocolsToolbar"));
    auto* row = new QHBoxLayout(bar);
    // 12 below the toolbar and the list's 8 above its first tile.
    row->setContentsMargins(32, 20, 32, 12 + 8);
    row->setSpacing(16);
    searchField_ = new views::SearchField(QStringLiteral("Szukaj po numerze dokumentu…"), 380, bar);
    searchField_->setObjectName(QStringLiteral("protocolsSearch"));
    connect(searchField_, &views::SearchField::textChanged, this, [this](const QString& text) {
        // Typing goes on without waiting for the list; it follows after a pause.
        search_ = text;
        // Each key starts the 150 ms again: with keys at 0, 100 and 200 ms the list is filtered
        // once, at 350 ms. The text itself is stored at once, so a filter clicked in between
        // already uses it.
        searchTimer_->start();
    });
    row->addWidget(searchField_, 1);

    auto* segments = new QWidget(bar);
    segments->setObjectName(QStringLiteral("protocolsFilterBar"));
    // Has the plain widget paint the background and border of its style sheet.
    segments->setAttribute(Qt::WA_StyledBackground);
    segments->setStyleSheet(QString::fromLatin1(kSegmentsStyle));
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(3, 3, 3, 3);
    segmentRow->setSpacing(2);
    auto* group = new QButtonGroup(segments);
    // Clicking the chosen segment leaves it chosen, so there is no state without a filter.
    group->setExclusive(true);
    for (store::ProtocolsFilter filter : kFilters) {
        auto* segment = new QPushButton(protocolsFilterLabel(filter), segments);
        segment->setObjectName(QStringLiteral("filter_") + store::enumName(filter));
        segment->setCheckable(true);
        segment->setChecked(filter == filter_);
        segment->setCursor(Qt::PointingHandCursor);
        group->addButton(segment);
        // `clicked` comes only from the user, unlike `toggled`; the `setChecked` calls in
        // `setFilter` therefore do not lead back into it.
        connect(segment, &QPushButton::clicked, this, [this, filter] { setFilter(filter); });
        segmentRow->addWidget(segment);
        // Appended in the order of `kFilters`, on which `setFilter` relies.
        segments_.push_back(segment);
    }
    row->addWidget(segments, 0);
    row->addStretch(0);
    return bar;
}

void ProtocolsPage::onFilterRequest()
{
    const std::optional<store::ProtocolsFilter> request = services_.protocolsFilterRequest.value();
    if (!request) {
        return;
    }
    // Cleared before it is applied, so that one request is taken once. If this notifies the
    // listener again, the nested call finds no request and returns.
    services_.protocolsFilterRequest.set(std::nullopt);
    setFilter(*request);
}

void ProtocolsPage::setFilter(store::ProtocolsFilter filter)
{
    // A request from another screen clicks no segment, so the bar is set here, even when the
    // filter stays the same. Qt ignores unchecking the chosen button of an exclusive group: from
    // the first segment to the third, the `false` for the first has no effect, and checking the
    // third then clears it.
    for (size_t i = 0; i < segments_.size(); ++i) {
        segments_[i]->setChecked(kFilters[i] == filter);
    }
    // Choosing the current filter again keeps the list and its scroll position.
    if (filter == filter_) {
        return;
    }
    filter_ = filter;
    updateList(true);
}

// Called for each change of the clients or the vehicles. The first call per stream only sets its
// flag; from the second on, the parties read so far are dropped.
void ProtocolsPage::onPartyRowsChanged(bool& seen)
{
    // The first list of each only tells what the fetches read anyway.
    if (!seen) {
        seen = true;
        return;
    }
    // The tiles in sight ask again; the others when they come into sight.
    parties_->clear();
}

void ProtocolsPage::showState()
{
    // Checked before the data, so that an error is shown even if the stream still holds an earlier
    // list.
    if (protocols_->hasError()) {
        // Takes out the panel of an earlier error and the stretch below it. For the stretch
        // `widget()` is null, and deleting null does nothing.
        while (QLayoutItem* item = errorBox_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        auto* error = new views::ErrorPanel(QStringLiteral("Nie udało się wczytać protokołów."),
                                            protocols_->errorText());
        error->setObjectName(QStringLiteral("protocolsError"));
        errorBox_->addWidget(error);
        errorBox_->addStretch(1);
        stack_->setCurrentWidget(errorView_);
        return;
    }
    if (!protocols_->hasData()) {
        stack_->setCurrentWidget(loading_);
        return;
    }
    // Means that there are no protocols at all. A filter or search that matches none is handled in
    // `updateList`, which keeps the toolbar in reach.
    if (protocols_->value().empty()) {
        stack_->setCurrentWidget(empty_);
        return;
    }
    // The rows are brought up to date before the content comes into view. Passing false keeps the
    // place in the list when only the data changed.
    updateList(false);
    stack_->setCurrentWidget(content_);
}

// Refers to the model's own rows, so what it holds changes with the next `updateList`; copy it to
// keep it.
const std::vector<store::Protocol>& ProtocolsPage::shownProtocols() const
{
    return list_->listModel()->rows();
}

void ProtocolsPage::updateList(bool newList)
{
    // A filter or search may come while the page is loading or shows an error. Both are already
    // stored, and `showState` applies them when data arrives.
    if (!protocols_->hasData() || protocols_->hasError()) {
        return;
    }
    if (newList) {
        // The current text is applied now; a timer still running would only reset the same list
        // and scroll it to the top a second time.
        searchTimer_->stop();
    }
    // With nothing to filter the list is the stream's, handed over without a copy.
    const std::vector<store::Protocol>& all = protocols_->value();
    // A search of spaces alone counts as no search.
    const bool everything =
        filter_ == store::ProtocolsFilter::all && store::trimmed(search_).isEmpty();
    // Declared outside the `if` because `shown` may refer to it until the end of the method.
    std::vector<store::Protocol> filtered;
    if (!everything) {
        filtered = filterProtocols(all, filter_, search_);
    }
    const std::vector<store::Protocol>& shown = everything ? all : filtered;
    const bool none = shown.empty();
    // `resetRows` replaces the whole list, so the old scroll position means nothing and the view
    // returns to the top. `setRows` is for the same list with changed data and leaves the scroll
    // position alone.
    if (newList) {
        list_->listModel()->resetRows(shown);
        list_->scrollToTop();
    } else {
        list_->listModel()->setRows(shown);
    }
    // The model has received the empty list as well, so `shownProtocols` agrees with the "Brak
    // wyników" page.
    results_->setCurrentIndex(none ? 1 : 0);
}

}  // namespace welmora::protocols
