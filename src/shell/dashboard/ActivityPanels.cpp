/*
 * Implements three dashboard widgets: a chart card, a table of protocols and a list of audit
 * events. The chart card and the event list listen to their watches themselves and swap loading,
 * error and data views. The table has its list pushed in through setProtocols(), which reuses rows
 * by protocol id, while each row follows its own client and vehicle. The table's header and rows
 * get their columns from the same helpers, so a change to the shares or minimums moves both.
 */
#include "services/AppServices.h"
#include "services/ProtocolParties.h"
#include "shell/dashboard/ContentSlot.h"
#include "shell/dashboard/CounterTile.h"
#include "shell/dashboard/DashboardCharts.h"
#include "shell/dashboard/DashboardPanels.h"
#include "shell/dashboard/DashboardWidgets.h"
#include "shell/dashboard/FramedBox.h"
#include "shell/dashboard/HoverRow.h"
#include "shell/dashboard/LoadingCard.h"
#include "shell/dashboard/ProtocolListTally.h"
#include "views/async/BindWatch.h"
#include "views/async/Spawn.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/StaggeredEntrance.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"
#include "views/widgets/TextHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace welmora::shell {

namespace c = views::theme::colors;
using views::icons::Glyph;

// --- ActivityChartCard ---------------------------------------------------------------

ActivityChartCard::ActivityChartCard(services::AppServices& services, ProtocolsWatch* protocols,
                                     std::shared_ptr<ProtocolListTally> tally, QWidget* parent)
    : QWidget(parent),
      services_(services),
      protocols_(protocols),
      tally_(std::move(tally)),
      slot_(new ContentSlot(this))
{
    setObjectName(QStringLiteral("activityChartCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slot_);
    slot_->setContent(new LoadingCard);
    protocols_->listen(this, [this](const ProtocolsWatch&) { rebuild(); });
}

void ActivityChartCard::rebuild()
{
    // An error wins over data the watch may still hold, and it empties content_ so that recovery
    // starts with a fresh card.
    if (protocols_->hasError()) {
        shownFirstDay_ = {};
        content_ = nullptr;
        chart_ = nullptr;
        slot_->setContent(panelError(QStringLiteral("Nie udało się wczytać aktywności."),
                                     protocols_->errorText()));
        return;
    }
    if (!protocols_->hasData()) {
        return;
    }
    const store::DateTime now = services_.clock.nowLocal();
    const DailyCounts counts = tally_->figuresOf(protocols_->sharedValue(), now).daily;
    // content_ is tested first, since after an error the remembered counts may equal the new ones
    // while there is no card to update.
    if (content_ && counts == shownCounts_ && chartFirstDay(now) == shownFirstDay_) {
        return;
    }
    shownCounts_ = counts;
    shownFirstDay_ = chartFirstDay(now);
    // header_, chart_ and firstDay_ are set only in this branch and the lines after it rely on
    // them, so all three must be made whenever content_ is null.
    if (!content_) {
        auto* card = new views::SurfaceCard(nullptr, 20);
        card->setObjectName(QStringLiteral("activityChart"));
        card->body()->setSpacing(0);
        auto* headerSlot = new ContentSlot;
        header_ = headerSlot;
        card->body()->addWidget(headerSlot);
        card->body()->addSpacing(24);
        chart_ = new ActivityBarChart;
        card->body()->addWidget(chart_);
        card->body()->addSpacing(8);
        auto* axis = new QHBoxLayout;
        firstDay_ = plainLabel({}, views::theme::fontPx(11.5), c::textMuted);
        firstDay_->setObjectName(QStringLiteral("chartFirstDay"));
        axis->addWidget(firstDay_);
        axis->addStretch(1);
        axis->addWidget(
            plainLabel(QStringLiteral("dziś"), views::theme::fontPx(11.5), c::textMuted));
        card->body()->addLayout(axis);
        content_ = card;
        slot_->setContent(card);
    }
    auto* counter = new CounterTile(sumCounts(counts), counts.back());
    static_cast<ContentSlot*>(header_)->setContent(
        new views::SectionHeader(Glyph::history, QStringLiteral("Ruch w warsztacie"),
                                 QStringLiteral("Protokoły dziennie — ostatnie 14 dni."), counter));
    firstDay_->setText(chartFirstDay(now).toString(QStringLiteral("dd.MM")));
    chart_->setCounts(counts);
}

// --- RecentProtocolsTable --------------------------------------------------------------

namespace {

// Stretch factors by column, 15 in all: when 600 px are to be shared and no minimum interferes,
// the first three columns get 120 px each and the last three 80 px.
constexpr int kShares[6] = {3, 3, 3, 2, 2, 2};
constexpr int kArrowCell = 17;
constexpr QMargins kRowPadding(16, 12, 16, 12);

// A cell that takes its share of the row whatever its content asks for.
QWidget* cell(QWidget* content, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* box = new QWidget;
    // Ignored makes the row's layout disregard the content's size hint, so that beyond the minimum
    // widths the stretch factors alone divide the row and the cells of different rows line up.
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    box->setMinimumWidth(0);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 8, 0);
    // Elided labels and widgets with the Ignored policy take the stretch, since they can use
    // whatever width they are given. Other content gets 0, and unless it is an elided label the
    // stretch added below takes the spare room on its right.
    layout->addWidget(content,
                      content->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored ||
                              qobject_cast<views::ElidedLabel*>(content)
                          ? 1
                          : 0,
                      alignment);
    if (!qobject_cast<views::ElidedLabel*>(content)) {
        layout->addStretch(1);
    }
    return box;
}

// The narrowest a column may get: the kind and status columns keep room for
// their longest pill (a pill cannot elide), the others elide their text. The
// header's cells take the same, so that its titles stay above their columns.
int columnMinimum(int column)
{
    // Equal to the right margin that cell() sets, so both have to change together: a pill of 90 px
    // asks for a column of 98.
    constexpr int kCellGap = 8;
    // Measured on the first call and kept for the rest of the run. As function-local statics they
    // wait until a row is built, when the application and its fonts exist.
    static const int kind =
        views::StatusPill::sizeFor(QStringLiteral("Wydanie"), true).width() + kCellGap;
    static const int status =
        views::StatusPill::sizeFor(QStringLiteral("Zamknięty"), true).width() + kCellGap;
    return column == 3 ? kind : column == 4 ? status : 0;
}

QHBoxLayout* tableRowLayout(QWidget* row, const QList<QWidget*>& cells)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kRowPadding);
    layout->setSpacing(0);
    for (int i = 0; i < cells.size(); ++i) {
        // Replaces the minimum of 0 set by cell(). The index also picks the share, so a row may
        // have at most six cells, in the order of the header titles.
        cells[i]->setMinimumWidth(columnMinimum(i));
        layout->addWidget(cells[i], kShares[i]);
    }
    return layout;
}

views::ElidedLabel* cellText(const QString& text, const QFont& font, const QColor& colour)
{
    auto* label = new views::ElidedLabel(text);
    label->setFont(font);
    label->setColor(colour);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

QWidget* headerRow()
{
    static const char* const titles[6] = {"ID PROTOKOŁU", "POJAZD", "KLIENT",
                                          "TYP",          "STATUS", "AKTUALIZACJA"};
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("recentHeader"));
    QList<QWidget*> cells;
    for (const char* title : titles) {
        cells << cell(cellText(QString::fromUtf8(title),
                               views::theme::fontPx(11.5, QFont::Bold, 0.7), c::textMuted));
    }
    QHBoxLayout* layout = tableRowLayout(row, cells);
    // Only the vertical padding shrinks, from 12 to 10; other side margins would shift the titles
    // away from their columns. The spacing after the cells takes the 17 px that the arrow fills in
    // the rows.
    layout->setContentsMargins(kRowPadding.left(), 10, kRowPadding.right(), 10);
    layout->addSpacing(kArrowCell);
    return row;
}

// Pointers into one row's widget tree, kept so that the texts can change without rebuilding it.
// content is the root that holds the other widgets; the struct itself deletes nothing, so copying
// it is harmless.
struct RecentCells {
    QWidget* content;
    views::ElidedLabel* number;
    ContentSlot* vehicle;
    views::ElidedLabel* client;
    views::StatusPill* kind;
    views::StatusPill* status;
    views::ElidedLabel* when;
};

RecentCells makeRecentCells()
{
    RecentCells cells{};
    cells.content = new QWidget;
    cells.number = cellText(QString(), views::theme::fontPx(13.5, QFont::Bold), c::text);
    cells.number->setObjectName(QStringLiteral("recentNumber"));
    cells.vehicle = new ContentSlot;
    cells.client = cellText(QStringLiteral("…"), views::theme::fontPx(13.5), c::text);
    cells.client->setObjectName(QStringLiteral("recentClient"));
    cells.kind = new views::StatusPill(QString(), views::StatusTone::info);
    cells.kind->setObjectName(QStringLiteral("recentKind"));
    cells.status = new views::StatusPill(QString(), views::StatusTone::neutral, Glyph::lock);
    cells.status->setObjectName(QStringLiteral("recentStatus"));
    cells.when = cellText(QString(), views::theme::fontPx(12.5), c::textMuted);
    cells.when->setObjectName(QStringLiteral("recentUpdated"));
    QHBoxLayout* layout =
        tableRowLayout(cells.content, {cell(cells.number), cell(cells.vehicle), cell(cells.client),
                                       cell(cells.kind), cell(cells.status), cell(cells.when)});
    layout->addWidget(new views::IconView(Glyph::chevronRight, c::textMuted, kArrowCell));
    return cells;
}

}  // namespace

// One line of the table: kept while its protocol is listed, shown anew when
// the record changes; the client and vehicle follow the page's parties.
class RecentProtocolRow : public HoverRow {
public:
    // The cells come in as a default argument because the base constructor needs the finished
    // content widget, so they must exist before it runs. The row keeps a copy of the pointers for
    // later updates.
    RecentProtocolRow(services::AppServices& services, services::ProtocolParties& parties,
                      const store::Protocol& protocol, RecentCells cells = makeRecentCells())
        : HoverRow(cells.content, {}), cells_(cells)
    {
        setObjectName(QStringLiteral("recentRow"));
        const QString id = protocol.id();
        // The id is copied, since the protocol reference may be gone by the time of a tap;
        // services is captured by reference and must outlive the row.
        setOnTap([this, &services, id] {
            views::spawn(this, services.protocolEntrances().openProtocolDetails(this, id));
        });
        // The placeholder and the protocol's own fields go in before follow(), so that parties
        // delivered at once would not be overwritten by the ellipsis.
        showVehicle(QStringLiteral("…"));
        setProtocol(protocol);
        parties.follow(this, protocol, [this](const services::ProtocolParties::Fetch& fetch) {
            showParties(fetch);
        });
    }

    void setProtocol(const store::Protocol& protocol)
    {
        // protocol_ is empty on the first call, so the constructor's call fills every field; later
        // calls with an equal record touch nothing.
        if (protocol_ && *protocol_ == protocol) {
            return;
        }
        protocol_ = protocol;
        cells_.number->setText(protocol.documentNumber());
        const bool isIssue = protocol.kind() == store::ProtocolKind::issue;
        cells_.kind->setText(isIssue ? QStringLiteral("Wydanie") : QStringLiteral("Zwrot"));
        cells_.kind->setTone(isIssue ? views::StatusTone::info : views::StatusTone::success);
        const bool draft = protocol.status() == store::ProtocolStatus::draft;
        cells_.status->setText(draft ? QStringLiteral("Szkic") : QStringLiteral("Zamknięty"));
        cells_.status->setTone(draft ? views::StatusTone::warning : views::StatusTone::neutral);
        cells_.status->setGlyph(draft ? Glyph::edit : Glyph::lock);
        // A protocol with a finalizing time shows that, one without it the time it was created.
        const store::DateTime updated = protocol.finalizedAt().value_or(protocol.createdAt());
        cells_.when->setText(
            updated.toLocal().toQDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    }

private:
    void showParties(const services::ProtocolParties::Fetch& fetch)
    {
        cells_.client->setText(services::ProtocolParties::clientNameText(fetch));
        if (!fetch.vehicle) {
            showVehicle(services::ProtocolParties::registrationText(fetch));
            return;
        }
        const QString registration = fetch.vehicle->registrationNumber();
        // The badge is rebuilt only for another number, so a notification that changes just the
        // client leaves it in place.
        if (shownPlate_ == registration) {
            return;
        }
        shownPlate_ = registration;
        auto* plate = new views::RegistrationPlateBadge(registration, true);
        plate->setObjectName(QStringLiteral("recentPlate"));
        cells_.vehicle->setContent(plate);
    }

    void showVehicle(const QString& text)
    {
        // Cleared so that the same plate is built again when it returns after a text; otherwise
        // showParties() would take it for still shown and leave the text.
        shownPlate_.clear();
        auto* label = cellText(text, views::theme::fontPx(13.5), c::textMuted);
        label->setObjectName(QStringLiteral("recentVehicle"));
        cells_.vehicle->setContent(label);
    }

    RecentCells cells_;
    std::optional<store::Protocol> protocol_;
    // Registration on the badge in the vehicle cell, empty while plain text stands there.
    QString shownPlate_;
};

RecentProtocolsTable::RecentProtocolsTable(services::AppServices& services,
                                           services::ProtocolParties& parties, QWidget* parent)
    : QWidget(parent), services_(services), parties_(parties)
{
    setObjectName(QStringLiteral("recentProtocolsTable"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new FramedBox;
    outer->addWidget(box);
    box->body()->addWidget(headerRow());
    box->body()->addWidget(views::theme::makeDivider());
    // The rows get a widget and layout of their own, so setProtocols() can empty the column
    // without touching the header or its divider.
    auto* rows = new QWidget;
    rows_ = new QVBoxLayout(rows);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    box->body()->addWidget(rows);
}

void RecentProtocolsTable::setProtocols(const std::vector<store::Protocol>& list)
{
    // Every item out of the column (lines kept, dividers dropped), then the
    // lines of the new list in its order.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        QWidget* widget = item->widget();
        // Taking an item out of a layout does not delete its widget. Kept lines are recognised by
        // being in items_; a widget not found there is deleted, and the layout item goes in either
        // case.
        if (widget && std::find(items_.cbegin(), items_.cend(), widget) == items_.cend()) {
            delete widget;
        }
        delete item;
    }
    QHash<QString, RecentProtocolRow*> kept;
    QHash<QString, QWidget*> keptItems;
    for (size_t i = 0; i < list.size(); ++i) {
        const store::Protocol& protocol = list[i];
        // take() also removes the entry, so after the loop items_ holds just the lines whose
        // protocols left the list. If A, B, C are shown and D, A, C arrives, D is created, A and C
        // are reused, and B remains to be deleted.
        RecentProtocolRow* line = lines_.take(protocol.id());
        QWidget* item = line ? items_.take(protocol.id()) : nullptr;
        if (line) {
            line->setProtocol(protocol);
        } else {
            line = new RecentProtocolRow(services_, parties_, protocol);
            // items_ holds the entrance wrapper that sits in the column and lines_ the row given
            // to it; both maps are keyed by protocol id, with one line per id. Only a new line
            // gets a wrapper, made with its position in the list.
            item = new views::StaggeredEntrance(int(i), line);
        }
        if (i > 0) {
            rows_->addWidget(views::theme::makeDivider());
        }
        rows_->addWidget(item);
        kept.insert(protocol.id(), line);
        keptItems.insert(protocol.id(), item);
    }
    for (QWidget* gone : std::as_const(items_)) {
        // lines_ may still list removed protocols until the moves below replace it, so nothing may
        // look up a row in between.
        delete gone;
    }
    lines_ = std::move(kept);
    items_ = std::move(keptItems);
}

// --- RecentActivityPanel ----------------------------------------------------------------

namespace {

QWidget* activityRow(const store::AuditEvent& event, const store::DateTime& now)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("activityRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 7, 0, 7);
    layout->setSpacing(12);
    // Erasure gets the shield in the warning colour; every other action gets the check mark in the
    // success colour.
    const bool erased = event.action() == store::AuditAction::erased;
    auto* icon = new views::IconView(erased ? Glyph::shield : Glyph::checkCircle,
                                     erased ? c::warning : c::success, 17);
    icon->setFilled(true);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* label = new views::ElidedLabel(views::auditActionLabel(event.action()));
    label->setObjectName(QStringLiteral("activityLabel"));
    label->setFont(views::theme::fontPx(13.5, QFont::DemiBold));
    label->setColor(c::text);
    texts->addWidget(label);
    // Missing and empty details are treated alike: the row then has just its label, with no blank
    // line below.
    if (event.details() && !event.details()->isEmpty()) {
        auto* details = new views::ElidedLabel(*event.details());
        details->setObjectName(QStringLiteral("activityDetails"));
        details->setFont(views::theme::fontPx(12.5));
        details->setColor(c::textMuted);
        texts->addWidget(details);
    }
    layout->addLayout(texts, 1);
    layout->addSpacing(-4);
    QLabel* time = plainLabel(formatActivityTime(event.timestamp(), now),
                              views::theme::fontPx(11.5), c::textMuted);
    time->setObjectName(QStringLiteral("activityTime"));
    layout->addWidget(time, 0, Qt::AlignTop);
    return row;
}

}  // namespace

RecentActivityPanel::RecentActivityPanel(services::AppServices& services,
                                         store::Watch<std::vector<store::AuditEvent>>* events,
                                         QWidget* parent)
    : QWidget(parent), services_(services), slot_(new ContentSlot)
{
    setObjectName(QStringLiteral("recentActivityPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new views::SurfaceCard(nullptr, 20);
    card->body()->setSpacing(0);
    auto* all = new QPushButton(QStringLiteral("Zobacz wszystko"));
    all->setObjectName(QStringLiteral("activitySeeAll"));
    views::theme::setVariant(all, "text");
    all->setCursor(Qt::PointingHandCursor);
    connect(all, &QPushButton::clicked, this, [this] { services_.navigationRequest.set(6); });
    card->body()->addWidget(
        new views::SectionHeader(Glyph::history, QStringLiteral("Ostatnia aktywność"), {}, all));
    card->body()->addSpacing(8);
    card->body()->addWidget(slot_);
    card->body()->addStretch(1);
    auto* errorSlot = new ContentSlot;
    outer->addWidget(card);
    outer->addWidget(errorSlot);

    auto* spinner = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinner);
    spinnerLayout->setContentsMargins(0, 24, 0, 24);
    spinnerLayout->addWidget(new views::BusyIndicator(24, 2.5), 0, Qt::AlignHCenter);
    spinner->setObjectName(QStringLiteral("activityLoading"));
    // In place before listen(), so that the first result replaces the spinner.
    slot_->setContent(spinner);

    // card and errorSlot are captured as plain pointers; both sit in this panel's layout, which
    // makes the panel their parent, so they live as long as it does.
    events->listen(
        this, [this, card, errorSlot](const store::Watch<std::vector<store::AuditEvent>>& w) {
            if (w.hasError()) {
                // The card and the error slot take turns: an error hides the whole card with its
                // title and button, and the next result without one empties the error slot and
                // brings the card back.
                card->hide();
                errorSlot->setContent(
                    panelError(QStringLiteral("Nie udało się wczytać aktywności."), w.errorText()));
                errorSlot->show();
                return;
            }
            errorSlot->setContent(nullptr);
            errorSlot->hide();
            card->show();
            if (w.value().empty()) {
                QLabel* empty = plainLabel(
                    QStringLiteral(
                        "Tu pojawi się historia: zamknięcia protokołów, korekty i kopie zapasowe."),
                    views::theme::fontPx(12.5), c::textMuted);
                empty->setObjectName(QStringLiteral("activityEmpty"));
                empty->setWordWrap(true);
                empty->setContentsMargins(0, 16, 0, 16);
                slot_->setContent(empty);
                return;
            }
            auto* list = new QWidget;
            auto* rows = new QVBoxLayout(list);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(0);
            // Read once before the loop, so all rows state their time against the same moment.
            const store::DateTime now = services_.clock.nowLocal();
            for (const store::AuditEvent& event : w.value()) {
                rows->addWidget(activityRow(event, now));
            }
            // The list is built complete and then put in place of the previous content; its rows
            // are not reused, unlike those of the table.
            slot_->setContent(list);
        });
}

}  // namespace welmora::shell
