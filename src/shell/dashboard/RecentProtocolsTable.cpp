/*
 * Builds the dashboard table of protocols: a fixed header over a column of rows that follow the
 * same column widths. A new list enters through setProtocols, which reuses the row of a protocol
 * still listed, makes rows for new ids and deletes the leftovers, then has makeCurrent choose the
 * one row that Tab reaches. A row takes its record from setProtocol and its client and vehicle
 * separately through a ProtocolParties callback, and both paths renew its spoken name. The fields
 * order_, lines_, items_ and currentId_ describe the same rows and have to change together.
 */
#include "shell/dashboard/RecentProtocolsTable.h"

#include "services/AppServices.h"
#include "services/ProtocolParties.h"
#include "shell/dashboard/ContentSlot.h"
#include "shell/dashboard/FramedBox.h"
#include "shell/dashboard/HoverRow.h"
#include "views/async/Spawn.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/CurrentItemFocus.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/StaggeredEntrance.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/TabOrder.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace welmora::shell {

namespace c = views::theme::colors;
using views::icons::Glyph;

namespace {

// The six columns split the width into 15 shares: of 750 px left for the cells, the first three
// get 150 each and the last three 100, unless a column's minimum asks for more.
constexpr int kShares[6] = {3, 3, 3, 2, 2, 2};
constexpr int kArrowCell = 17;
constexpr QMargins kRowPadding(16, 12, 16, 12);

// A cell that takes its share of the row whatever its content asks for.
QWidget* cell(QWidget* content, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* box = new QWidget;
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    box->setMinimumWidth(0);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 8, 0);
    // A text that can elide takes the stretch and so the width of the cell. A pill gets none and
    // keeps its own width; the stretch added after it below takes the rest and holds it at the
    // left.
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
// Measured in the theme's font as it is now, not kept from a first look.
int columnMinimum(int column)
{
    // The same 8 px as the right margin in cell(); if the two drift apart, the longest pill no
    // longer fits its column exactly.
    constexpr int kCellGap = 8;
    if (column == 3) {
        return views::StatusPill::sizeFor(QStringLiteral("Wydanie"), true).width() + kCellGap;
    }
    if (column == 4) {
        return views::StatusPill::sizeFor(QStringLiteral("Zamknięty"), true).width() + kCellGap;
    }
    return 0;
}

// Used by the header and by the rows, which is what keeps their columns aligned. The position in
// the list picks both the share and the minimum, so the order of cells matters and there may be at
// most six.
QHBoxLayout* tableRowLayout(QWidget* row, const QList<QWidget*>& cells)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kRowPadding);
    layout->setSpacing(0);
    for (int i = 0; i < cells.size(); ++i) {
        cells[i]->setMinimumWidth(columnMinimum(i));
        layout->addWidget(cells[i], kShares[i]);
    }
    return layout;
}

// The ignored width policy keeps a long text from widening its column; the label elides it
// instead.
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
    // Replaces the padding that tableRowLayout has just set: top and bottom go from 12 to 10,
    // while left and right stay as in the rows so that the columns line up.
    layout->setContentsMargins(kRowPadding.left(), 10, kRowPadding.right(), 10);
    // Stands in for the arrow at the end of a row; without it the header would share out 17 px
    // more than the rows do.
    layout->addSpacing(kArrowCell);
    return row;
}

// The parts of a row that are written to after it is built. The layouts make them descendants of
// content, so the pointers are good only as long as that widget lives.
struct RecentCells {
    QWidget* content;
    views::ElidedLabel* number;
    ContentSlot* vehicle;
    views::ElidedLabel* client;
    views::StatusPill* kind;
    views::StatusPill* status;
    views::ElidedLabel* when;
};

// Makes the widgets with empty or placeholder texts; RecentProtocolRow fills them in. The client
// shows an ellipsis until its parties are known.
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

// A screen reader reads the table as a list and its lines as the list's items.
QAccessibleInterface* recentTableAccessible(const QString& className, QObject* object)
{
    // A null result tells Qt that this factory does not handle the object, and Qt goes on looking.
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    // RecentProtocolRow has no Q_OBJECT, so its meta-object carries the name of its base class and
    // a row arrives here as a HoverRow.
    if (className == QLatin1String("welmora::shell::HoverRow")) {
        return new QAccessibleWidget(widget, QAccessible::ListItem);
    }
    if (className == QLatin1String("welmora::shell::RecentProtocolsTable")) {
        return new QAccessibleWidget(widget, QAccessible::List);
    }
    return nullptr;
}

}  // namespace

// One line of the table: kept while its protocol is listed, shown anew when
// the record changes; the client and vehicle follow the page's parties.
class RecentProtocolRow : public HoverRow {
public:
    // The cells are a defaulted parameter so that they exist before the base class is built:
    // HoverRow needs their content widget, and cells_ must keep the pointers of that same set.
    RecentProtocolRow(services::AppServices& services, services::ProtocolParties& parties,
                      const store::Protocol& protocol, RecentCells cells = makeRecentCells())
        : HoverRow(cells.content, {}), cells_(cells)
    {
        setObjectName(QStringLiteral("recentRow"));
        const QString id = protocol.id();
        setOnTap([this, &services, id] {
            views::spawn(this, services.protocolEntrances().openProtocolDetails(this, id));
        });
        showVehicle(QStringLiteral("…"));
        // Has to come before follow(): showParties reads protocol_, which is empty until this
        // call.
        setProtocol(protocol);
        parties.follow(this, protocol, [this](const services::ProtocolParties::Fetch& fetch) {
            showParties(fetch);
        });
    }

    const QString& protocolId() const { return protocol_->id(); }

    void setProtocol(const store::Protocol& protocol)
    {
        // An unchanged record costs nothing when the list is set again. The first call always
        // passes, as protocol_ is still empty then.
        if (protocol_ && *protocol_ == protocol) {
            return;
        }
        protocol_ = protocol;
        // The spoken line needs both the record and the parties. Whichever of setProtocol and
        // showParties runs uses the other's last stored value, so the name never loses one half.
        setAccessibleName(services::ProtocolParties::spokenLine(protocol, fetch_));
        cells_.number->setText(protocol.documentNumber());
        const bool isIssue = protocol.kind() == store::ProtocolKind::issue;
        cells_.kind->setText(isIssue ? QStringLiteral("Wydanie") : QStringLiteral("Zwrot"));
        cells_.kind->setTone(isIssue ? views::StatusTone::info : views::StatusTone::success);
        const bool draft = protocol.status() == store::ProtocolStatus::draft;
        cells_.status->setText(draft ? QStringLiteral("Szkic") : QStringLiteral("Zamknięty"));
        cells_.status->setTone(draft ? views::StatusTone::warning : views::StatusTone::neutral);
        cells_.status->setGlyph(draft ? Glyph::edit : Glyph::lock);
        // A protocol without a finalizing time shows the time it was created.
        const store::DateTime updated = protocol.finalizedAt().value_or(protocol.createdAt());
        cells_.when->setText(
            updated.toLocal().toQDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    }

private:
    void showParties(const services::ProtocolParties::Fetch& fetch)
    {
        fetch_ = fetch;
        setAccessibleName(services::ProtocolParties::spokenLine(*protocol_, fetch));
        cells_.client->setText(services::ProtocolParties::clientNameText(fetch));
        if (!fetch.vehicle) {
            showVehicle(services::ProtocolParties::registrationText(fetch));
            return;
        }
        const QString registration = fetch.vehicle->registrationNumber();
        // The same plate is left standing, so a repeated fetch does not rebuild the badge.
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
        // Forgets the plate that the text replaces. Otherwise, going from a plate to a text and
        // back to the same plate, showParties would take it as still shown and leave the text
        // there.
        shownPlate_.clear();
        auto* label = cellText(text, views::theme::fontPx(13.5), c::textMuted);
        label->setObjectName(QStringLiteral("recentVehicle"));
        cells_.vehicle->setContent(label);
    }

    RecentCells cells_;
    std::optional<store::Protocol> protocol_;
    services::ProtocolParties::Fetch fetch_;
    QString shownPlate_;
};

RecentProtocolsTable::RecentProtocolsTable(services::AppServices& services,
                                           services::ProtocolParties& parties, QWidget* parent)
    : QWidget(parent), services_(services), parties_(parties)
{
    // Before the name: naming it makes its accessible interface, when a
    // screen reader listens.
    static const bool accessible = [] {
        // The static is initialised once in the process, so further tables do not install the
        // factory again.
        QAccessible::installFactory(&recentTableAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("recentProtocolsTable"));
    setAccessibleName(QStringLiteral("Ostatnie protokoły"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new FramedBox;
    outer->addWidget(box);
    box->body()->addWidget(headerRow());
    box->body()->addWidget(views::theme::makeDivider());
    // The rows have a column of their own, so that setProtocols can empty it without touching the
    // header and its divider.
    auto* rows = new QWidget;
    rows_ = new QVBoxLayout(rows);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    box->body()->addWidget(rows);
}

void RecentProtocolsTable::setProtocols(const std::vector<store::Protocol>& list)
{
    // Read before any row is deleted, since a deleted row takes the focus with it.
    const bool hadFocus = views::hasFocusWithin(this);
    // Also read before the lists change. If the current line was at 2 and is gone from a new list
    // of two, the clamp below gives 1; with no current line this is -1 and the clamp gives 0.
    const int wasAt = int(order_.indexOf(lines_.value(currentId_)));
    // Every item out of the column (lines kept, dividers dropped), then the
    // lines of the new list in its order.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        QWidget* widget = item->widget();
        if (widget && std::find(items_.cbegin(), items_.cend(), widget) == items_.cend()) {
            delete widget;
        }
        // takeAt hands over the layout item, which must be deleted here; that does not delete the
        // widget it held.
        delete item;
    }
    QHash<QString, RecentProtocolRow*> kept;
    QHash<QString, QWidget*> keptItems;
    order_.clear();
    for (size_t i = 0; i < list.size(); ++i) {
        const store::Protocol& protocol = list[i];
        // Taking a reused line and its item out of the old maps leaves in them just what the new
        // list no longer has.
        RecentProtocolRow* line = lines_.take(protocol.id());
        QWidget* item = line ? items_.take(protocol.id()) : nullptr;
        if (line) {
            line->setProtocol(protocol);
        } else {
            line = new RecentProtocolRow(services_, parties_, protocol);
            // Only a new line is wrapped in an entrance, with its place in the list as the index;
            // a kept line goes back in its old item and does not enter again.
            item = new views::StaggeredEntrance(int(i), line);
        }
        if (i > 0) {
            rows_->addWidget(views::theme::makeDivider());
        }
        rows_->addWidget(item);
        order_.append(line);
        kept.insert(protocol.id(), line);
        keptItems.insert(protocol.id(), item);
    }
    // What is left in items_ belongs to protocols that are no longer listed.
    for (QWidget* gone : std::as_const(items_)) {
        delete gone;
    }
    lines_ = std::move(kept);
    items_ = std::move(keptItems);
    // The current line stays current while it is listed; else the line now
    // in its place is, and takes the focus if the gone one had it.
    int current = std::clamp(wasAt, 0, std::max(0, int(order_.size()) - 1));
    for (int i = 0; i < order_.size(); ++i) {
        if (order_[i]->protocolId() == currentId_) {
            current = i;
        }
    }
    // Focus is set only if it was in the table and was lost with a deleted row, so a refresh does
    // not pull it from elsewhere in the window.
    makeCurrent(current, hadFocus && !views::hasFocusWithin(this));
}

QWidget* RecentProtocolsTable::currentLine() const
{
    return lines_.value(currentId_);
}

// For a list that is not empty, index must be a valid position in order_; both callers clamp it
// first.
void RecentProtocolsTable::makeCurrent(int index, bool focus)
{
    if (order_.isEmpty()) {
        currentId_.clear();
        return;
    }
    for (int i = 0; i < order_.size(); ++i) {
        // One line alone accepts Tab, which makes the whole table a single stop.
        order_[i]->setFocusPolicy(i == index ? Qt::TabFocus : Qt::NoFocus);
    }
    RecentProtocolRow* line = order_[index];
    currentId_ = line->protocolId();
    if (!focus) {
        return;
    }
    line->setFocus(Qt::OtherFocusReason);
    // Only the nearest scroll area around the table is moved, with 8 px kept above or below the
    // line.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            scroll->ensureWidgetVisible(line, 0, 8);
            break;
        }
    }
}

void RecentProtocolsTable::keyPressEvent(QKeyEvent* event)
{
    // A dynamic_cast, because the row class has no Q_OBJECT for qobject_cast to work with. If the
    // focus is not on a line, the cast gives null and the index is -1.
    const int from = int(order_.indexOf(dynamic_cast<RecentProtocolRow*>(focusWidget())));
    const int last = int(order_.size()) - 1;
    // The keypad flag does not count as a modifier, so arrows on the number pad work too;
    // Shift+Down, for one, goes to the base class.
    const bool modified = !!(event->modifiers() & ~Qt::KeypadModifier);
    if (from < 0 || modified) {
        QWidget::keyPressEvent(event);
        return;
    }
    // One line less than fits in sight, so that a line of the old page stays visible: with 8 in
    // sight the step is 7. The step is at least 1, or the key would do nothing in a low window.
    const int page =
        std::max(1, views::rowsInSight(this, order_[from]->height() + 1) - 1);  // + divider
    int to = from;
    switch (event->key()) {
    case Qt::Key_Up:
        to = from - 1;
        break;
    case Qt::Key_Down:
        to = from + 1;
        break;
    case Qt::Key_PageUp:
        to = from - page;
        break;
    case Qt::Key_PageDown:
        to = from + page;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = last;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    makeCurrent(std::clamp(to, 0, last), true);
}

}  // namespace welmora::shell
