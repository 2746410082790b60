/*
 * Builds the dashboard page: a fixed header over a scrolling column of panels fed by shared
 * streams. The constructor gets the streams from share_ and the fleet model and hands them to the
 * panels, which listen on their own; the page itself handles the table of recent protocols and the
 * visibility of the chart. A change in clients or vehicles clears the shared parties_ lookup. A
 * timer fires at minute boundaries, and when the time state differs from the stored one, the page
 * updates the greeting and makes the streams announce their values again.
 */
#include "shell/dashboard/DashboardPage.h"

#include "services/AppServices.h"
#include "services/ProtocolParties.h"
#include "shell/dashboard/ActivityChartCard.h"
#include "shell/dashboard/AttentionPanel.h"
#include "shell/dashboard/ContentSlot.h"
#include "shell/dashboard/DashboardWidgets.h"
#include "shell/dashboard/FleetStateTiles.h"
#include "shell/dashboard/FleetStatusPanel.h"
#include "shell/dashboard/LoadingCard.h"
#include "shell/dashboard/MonthKpiRow.h"
#include "shell/dashboard/OnboardingCard.h"
#include "shell/dashboard/ProtocolListTally.h"
#include "shell/dashboard/ProtocolsWatch.h"
#include "shell/dashboard/QuickActionsPanel.h"
#include "shell/dashboard/RecentActivityPanel.h"
#include "shell/dashboard/RecentProtocolsTable.h"
#include "shell/dashboard/ResponsiveGrid.h"
#include "shell/dashboard/UpcomingReservationsPanel.h"
#include "store/sql/WatchShare.h"
#include "views/async/Spawn.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/EmptyState.h"
#include "views/widgets/PageHeader.h"
#include "views/widgets/SectionTitle.h"
#include "views/widgets/SurfaceCard.h"
#include "views/widgets/TabOrder.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace welmora::shell {

namespace c = views::theme::colors;
using views::icons::Glyph;

namespace {
constexpr int kRecentAuditEvents = 6;
constexpr int kPanelGap = 24;

// A section of the column: its title above its content.
QVBoxLayout* titledSection(const QString& title, QWidget* content)
{
    // The layout and its widgets have no parent yet. They get one when the caller adds the layout
    // to the column's layout, so the result must not be left unused.
    auto* section = new QVBoxLayout;
    section->setSpacing(10);
    section->addWidget(new views::SectionTitle(title));
    section->addWidget(content);
    return section;
}

// The page's scrolling column.
QScrollArea* scrollingColumn(QWidget* column)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("dashboardScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The column follows the width of the viewport, so its panels rearrange themselves instead of
    // scrolling sideways; that is why the horizontal bar can be off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(column);
    // The column itself shows no focus; Tab goes to the controls in it.
    scroll->setFocusPolicy(Qt::NoFocus);
    return scroll;
}
}  // namespace

DashboardPage::DashboardPage(services::AppServices& services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      share_(new store::WatchShare(this)),
      parties_(new services::ProtocolParties(services.protocols, this))
{
    setObjectName(QStringLiteral("dashboardPage"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    // Runs before any stream exists, so buildHeader and headerSubtitle may use only services_.
    page->addWidget(buildHeader());

    // The streams, made once, in this order; the panels listen to them.
    ProtocolsWatch* protocols =
        share_->get(services.protocols, &store::ProtocolRepository::watchAll);
    ProtocolsWatch* open =
        share_->get(services.protocols, &store::ProtocolRepository::watchOpenHandovers);
    ProtocolsWatch* recent =
        share_->get(services.protocols, &store::ProtocolRepository::watchRecent);
    auto* audit = share_->get(services.auditLog, &store::AuditLog::watchRecent, kRecentAuditEvents);
    auto* photos = share_->get(services.photos, &store::PhotoRepository::watchCount);
    auto* vehicles = share_->get(services.vehicles, &store::VehicleRepository::watchAll);
    auto* clients = share_->get(services.clients, &store::ClientRepository::watchAll);
    // The FleetModel is a temporary that ends with this statement; only the watch it returns is
    // kept, with the page passed as its owner.
    fleet_ = fleet::FleetModel(services.vehicles, services.protocols, services.clients,
                               services.reservations, services.clock)
                 .watch(this);

    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("dashboardColumn"));
    auto* panels = new QVBoxLayout(column);
    panels->setContentsMargins(28, 24, 28, 32);
    panels->setSpacing(kPanelGap);

    panels->addWidget(new OnboardingCard(services, protocols, vehicles, clients));
    panels->addWidget(new FleetStateTiles(services, fleet_, open));
    // The month figures, the drafts and the chart's days: one reading of
    // the protocol list for the three panels that show them.
    auto tally = std::make_shared<ProtocolListTally>();
    panels->addWidget(new MonthKpiRow(services, protocols, tally, photos));
    // The panel borrows parties_ by reference, as the table of recent protocols does later, so one
    // clear() reaches both.
    panels->addWidget(new AttentionPanel(services, open, protocols, tally, *parties_));
    auto* columns = new ResponsiveGrid(
        {new RecentActivityPanel(services, audit), new FleetStatusPanel(services, fleet_)}, 2, 1,
        int(kWideRowWidth), kPanelGap, kPanelGap);
    columns->setObjectName(QStringLiteral("dashboardColumns"));
    panels->addWidget(columns);

    recentSlot_ = new ContentSlot;
    recentSlot_->setObjectName(QStringLiteral("recentProtocols"));
    panels->addLayout(titledSection(QStringLiteral("Ostatnie protokoły"), recentSlot_));
    panels->addLayout(
        titledSection(QStringLiteral("Szybkie akcje"), new QuickActionsPanel(services)));

    chartCard_ = new ActivityChartCard(services, protocols, tally);
    panels->addWidget(chartCard_);
    panels->addWidget(new UpcomingReservationsPanel(services, fleet_));
    // Takes up the spare height on a tall window, so the panels keep to the top instead of
    // spreading out.
    panels->addStretch(1);

    scroll_ = scrollingColumn(column);
    page->addWidget(scroll_, 1);

    // Placed before the listener is added, so that the first answer replaces the loading card and
    // is never covered by it.
    recentSlot_->setContent(new LoadingCard);
    recent->listen(this, [this](const ProtocolsWatch&) { showRecentProtocols(); });
    // updateChartSection uses chartCard_ without a check, so this must stay below the creation of
    // the card.
    protocols->listen(this, [this](const ProtocolsWatch&) { updateChartSection(); });
    forgetPartiesOnChange(clients, vehicles);

    minuteTimer_ = new QTimer(this);
    // Single shot, because each wait is measured anew to the next boundary. A repeating 60-second
    // timer would keep whatever offset it started with.
    minuteTimer_->setSingleShot(true);
    connect(minuteTimer_, &QTimer::timeout, this, &DashboardPage::onMinute);
    // The starting value for onMinute to compare with. Streams without data count as empty lists
    // here, so once they hold records, the next tick sees a difference and refreshes the panels.
    timeState_ = timeState();
    scheduleMinute();
}

void DashboardPage::forgetPartiesOnChange(store::Watch<std::vector<store::Client>>* clients,
                                          store::Watch<std::vector<store::Vehicle>>* vehicles)
{
    // A client or vehicle changed (renamed, erased): the lines read their
    // parties again. The first list of each tells nothing new.
    auto clearAfterFirst = [this](bool& seen) {
        // exchange sets the flag and returns its old value: the first call gets false and clears
        // nothing, later ones get true and clear. Clients and vehicles need separate flags, or the
        // first list of one would pass for a change after the first list of the other.
        if (std::exchange(seen, true)) {
            parties_->clear();
        }
    };
    clients->listen(this,
                    [this, clearAfterFirst](const store::Watch<std::vector<store::Client>>& w) {
                        // Announcements without data, such as an error before the first list, must
                        // not use up the first call.
                        if (w.hasData()) {
                            clearAfterFirst(clientsSeen_);
                        }
                    });
    vehicles->listen(this,
                     [this, clearAfterFirst](const store::Watch<std::vector<store::Vehicle>>& w) {
                         if (w.hasData()) {
                             clearAfterFirst(vehiclesSeen_);
                         }
                     });
}

bool DashboardPage::focusNextPrevChild(bool next)
{
    // Set again at each move of the focus, because panels replace their widgets while the page is
    // open and an order set once would go stale.
    views::setReadingTabOrder(this);
    if (!QWidget::focusNextPrevChild(next)) {
        return false;
    }
    QWidget* focused = QApplication::focusWidget();
    // Only controls inside the column are scrolled into view; the header's buttons lie outside the
    // scroll area and are always in sight.
    if (focused && scroll_->widget()->isAncestorOf(focused)) {
        scroll_->ensureWidgetVisible(focused);
    }
    return true;
}

QString DashboardPage::headerSubtitle() const
{
    // A single reading of the clock serves both parts, so the greeting and the date cannot come
    // from two sides of midnight.
    const QDateTime now = services_.clock.nowLocal().toQDateTime();
    return greetingFor(now.time().hour()) + QStringLiteral(" · ") + headerDateText(now.date());
}

QString DashboardPage::timeState() const
{
    // Asks for the stream with the same arguments as the constructor, so that it gets the shared
    // one the panels listen to and not a second query.
    auto* open = share_->get(services_.protocols, &store::ProtocolRepository::watchOpenHandovers);
    // Stand in for a stream that has nothing yet, so that value() is not read without data.
    static const std::vector<store::Protocol> noProtocols;
    static const std::vector<fleet::FleetEvent> noEvents;
    return dashboardTimeState(services_.clock.nowLocal(),
                              open->hasData() ? open->value() : noProtocols,
                              fleet_->hasData() ? fleet_->value().events : noEvents);
}

void DashboardPage::scheduleMinute()
{
    // Starting the timer again replaces a wait still under way, so at most one tick is pending.
    minuteTimer_->start(msToNextMinute(services_.clock.now()));
}

void DashboardPage::onMinute()
{
    // In most minutes nothing visible depends on the time, and comparing the state spares the
    // panels that work.
    const QString state = timeState();
    if (state != timeState_) {
        timeState_ = state;
        header_->subtitleLabel()->setText(headerSubtitle());
        // The panels compute their figures at `now` whenever their streams
        // speak; the same values once more make them do it at this minute.
        // A panel whose result is unchanged keeps its widgets.
        for (store::WatchBase* watch :
             {static_cast<store::WatchBase*>(
                  share_->get(services_.protocols, &store::ProtocolRepository::watchOpenHandovers)),
              static_cast<store::WatchBase*>(
                  share_->get(services_.protocols, &store::ProtocolRepository::watchAll))}) {
            // A stream that is still loading, or has only an error, has no values to work out
            // again and is left alone.
            if (watch->hasData()) {
                // Reaches each listener of the stream, the page's own included, so listeners must
                // cope with being told the same values twice.
                emit watch->changed();
            }
        }
        fleet_->refresh();
    }
    // Outside the condition on purpose: the timer fires once, so a tick that did not schedule the
    // next would end the updates for good.
    scheduleMinute();
}

QWidget* DashboardPage::buildHeader()
{
    auto* take = new QPushButton(QStringLiteral("Przyjmij zwrot"));
    take->setObjectName(QStringLiteral("headerReturn"));
    views::theme::setVariant(take, "outlined");
    take->setIcon(views::icons::icon(Glyph::undo, c::textSecondary, 16));
    take->setCursor(Qt::PointingHandCursor);
    auto* issue = new QPushButton(QStringLiteral("Wydaj pojazd"));
    issue->setObjectName(QStringLiteral("headerIssue"));
    views::theme::setVariant(issue, "filled");
    issue->setIcon(views::icons::icon(Glyph::plus, c::onAccent, 16));
    issue->setCursor(Qt::PointingHandCursor);
    // The entrances are asked for at the click and not while the header is built.
    connect(take, &QPushButton::clicked, this, [this] {
        views::spawn(this, services_.protocolEntrances().chooseIssueForReturn(this));
    });
    connect(issue, &QPushButton::clicked, this,
            [this] { views::spawn(this, services_.protocolEntrances().openIssueWizard(this)); });
    // The pointer is kept because onMinute writes the new greeting into its subtitle. The header
    // takes in the two buttons, which were made without a parent.
    header_ = new views::PageHeader(QStringLiteral("Pulpit"), headerSubtitle(), {take, issue});
    header_->setObjectName(QStringLiteral("dashboardHeader"));
    header_->subtitleLabel()->setObjectName(QStringLiteral("dashboardGreeting"));
    return header_;
}

void DashboardPage::showRecentProtocols()
{
    auto* recent = share_->get(services_.protocols, &store::ProtocolRepository::watchRecent);
    if (recent->hasError()) {
        // A cleared key matches no list, since each built key starts with "rows". The first good
        // answer after an error is therefore drawn even if it equals the one before.
        recentKey_.clear();
        // The error takes the table's place in the slot, so the pointer is dropped and the next
        // list makes a new table.
        recentTable_ = nullptr;
        recentSlot_->setContent(panelError(
            QStringLiteral("Nie udało się wczytać ostatnich protokołów."), recent->errorText()));
        return;
    }
    // The key gathers the fields that decide whether to redraw: id, number, kind, status and time,
    // in list order. A change to any other field leaves the table as it is, so a new column needs
    // its field added here. The leading word makes an empty list differ from a cleared key, so the
    // empty card appears on the first answer.
    QString key = QStringLiteral("rows");
    for (const store::Protocol& p : recent->value()) {
        key += QLatin1Char('|') + p.id() + QLatin1Char(' ') + p.documentNumber() +
               QLatin1Char(' ') + QString::number(int(p.kind())) +
               QString::number(int(p.status())) + QLatin1Char(' ') +
               p.finalizedAt().value_or(p.createdAt()).toString();
    }
    if (key == recentKey_) {
        return;
    }
    recentKey_ = key;
    if (recent->value().empty()) {
        auto* card = new views::SurfaceCard(nullptr, 8);
        card->setObjectName(QStringLiteral("recentEmpty"));
        card->body()->addWidget(new views::EmptyState(
            Glyph::protocols, QStringLiteral("Nie masz jeszcze żadnych protokołów"),
            QStringLiteral("Zacznij od wydania pojazdu zastępczego — aplikacja poprowadzi Cię krok "
                           "po kroku przez zdjęcia, stan auta i podpis klienta.")));
        // Dropped for the same reason as on an error: the first protocol to arrive must create a
        // table and put it in the slot.
        recentTable_ = nullptr;
        recentSlot_->setContent(card);
        return;
    }
    // The table stays; its lines follow the list.
    if (!recentTable_) {
        recentTable_ = new RecentProtocolsTable(services_, *parties_);
        recentSlot_->setContent(recentTable_);
    }
    recentTable_->setProtocols(recent->value());
}

void DashboardPage::updateChartSection()
{
    auto* protocols = share_->get(services_.protocols, &store::ProtocolRepository::watchAll);
    // Hidden only while the known list is empty; loading and errors show the card.
    chartCard_->setVisible(!(protocols->hasData() && protocols->value().empty()));
}

}  // namespace welmora::shell
