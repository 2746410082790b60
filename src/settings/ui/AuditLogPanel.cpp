/*
 * Shows the audit log as a card that redraws itself whenever the log delivers a new list. The
 * constructor builds the loading, empty and list views, hands them to states_ and subscribes last;
 * after that showEvents rebuilds the rows and showError switches to the error view. eventRow turns
 * one event into widgets, taking its Polish texts from the static label methods and its icon from
 * glyphOf. showEvents and the toggle button share rowWidgets_, count_ and expanded_, and
 * applyFolding turns these into what is visible.
 */
#include "settings/ui/AuditLogPanel.h"

#include "store/records/Records.h"
#include "store/repositories/AuditLog.h"
#include "views/async/BindWatch.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/EmptyState.h"
#include "views/widgets/PanelStates.h"
#include "views/widgets/SurfaceCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace welmora::settings {
namespace {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

// There is no default case, so a compiler that warns about incomplete switches points at an action
// added to the enum without an icon. The info icon is reached only by a value that matches no
// case.
Glyph glyphOf(store::AuditAction action)
{
    switch (action) {
    case store::AuditAction::created:
        return Glyph::plus;
    case store::AuditAction::updated:
        return Glyph::edit;
    case store::AuditAction::finalized:
        return Glyph::lock;
    case store::AuditAction::amended:
        return Glyph::undo;
    case store::AuditAction::exported:
        return Glyph::pdf;
    case store::AuditAction::signed_:
        return Glyph::key;
    case store::AuditAction::backedUp:
        return Glyph::download;
    case store::AuditAction::restored:
        return Glyph::backup;
    case store::AuditAction::erased:
        return Glyph::trash;
    }
    return Glyph::info;
}

// The icon of an event in a small rounded box.
class EventIcon : public QWidget {
public:
    EventIcon(Glyph glyph, QWidget* parent) : QWidget(parent), glyph_(glyph)
    {
        setFixedSize(30, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        // The half-pixel inset puts the 1-pixel border on pixel centres: in the 30 by 30 box the
        // outline runs from 0.5 to 29.5, so it stays sharp and is not cut off at the edge.
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        p.fillPath(box, c::surface);
        p.setPen(QPen(c::border, 1));
        p.drawPath(box);
        // Centred by hand: 7 + 16 + 7 gives the 30 pixels fixed in the constructor, so another box
        // size needs other numbers here.
        views::icons::paint(p, QRectF(7, 7, 16, 16), glyph_, c::textSecondary);
    }

private:
    Glyph glyph_;
};

// The returned row has no parent yet. The caller must add it to a layout installed on a widget,
// which then owns it.
QWidget* eventRow(const store::AuditEvent& event)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("auditRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(12);
    layout->addWidget(new EventIcon(glyphOf(event.action()), row), 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* action = views::theme::makeLabel(AuditLogPanel::actionLabel(event.action()),
                                             TextRole::labelLarge, row);
    action->setObjectName(QStringLiteral("auditAction"));
    texts->addWidget(action);
    auto* entity = new views::ElidedLabel(
        AuditLogPanel::entityLabel(event.entityType()) + QStringLiteral(" · ") + event.entityId(),
        1, row);
    entity->setObjectName(QStringLiteral("auditEntity"));
    entity->setFont(views::theme::font(TextRole::bodySmall));
    entity->setColor(c::textMuted);
    texts->addWidget(entity);
    // Missing and empty details are treated alike: no label is made, so the row gets no blank
    // third line.
    if (event.details() && !event.details()->isEmpty()) {
        QLabel* details = views::theme::makeLabel(*event.details(), TextRole::bodySmall, row);
        details->setObjectName(QStringLiteral("auditDetails"));
        details->setWordWrap(true);
        texts->addWidget(details);
    }
    // The stretch gives the texts all spare width, which keeps the time at the right edge.
    layout->addLayout(texts, 1);

    QLabel* time = views::theme::makeLabel(AuditLogPanel::timeText(event.timestamp()),
                                           TextRole::bodySmall, row);
    time->setObjectName(QStringLiteral("auditTime"));
    views::theme::setTone(time, "muted");
    layout->addWidget(time, 0, Qt::AlignTop | Qt::AlignRight);
    return row;
}

}  // namespace

AuditLogPanel::AuditLogPanel(store::AuditLog& log, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("auditLogPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* loading = new views::SurfaceCard(nullptr, 24);
    loading->setObjectName(QStringLiteral("auditLoading"));
    loading->body()->addWidget(new views::BusyIndicator(24, 2.5), 0, Qt::AlignHCenter);

    auto* empty = new views::SurfaceCard(nullptr, 8);
    empty->body()->addWidget(new views::EmptyState(
        Glyph::history, QStringLiteral("Dziennik jest pusty"),
        QStringLiteral("Zapisze się tu każde zamknięcie protokołu, korekta, wygenerowany PDF oraz "
                       "kopia zapasowa.")));
    empty->setObjectName(QStringLiteral("auditEmpty"));

    auto* list = new views::SurfaceCard(nullptr, QMargins(16, 6, 16, 10));
    list->setObjectName(QStringLiteral("auditList"));
    list->body()->setSpacing(0);
    auto* rowsBox = new QWidget;
    rows_ = new QVBoxLayout(rowsBox);
    rows_->setContentsMargins(0, 0, 0, 0);
    // The rows bring their own 10-pixel margins above and below, so spacing here would only push
    // the dividers away from them.
    rows_->setSpacing(0);
    list->body()->addWidget(rowsBox);
    toggle_ = new QPushButton;
    toggle_->setObjectName(QStringLiteral("auditToggle"));
    views::theme::setVariant(toggle_, "text");
    toggle_->setCursor(Qt::PointingHandCursor);
    // Folding changes visibility only; the rows already exist, so nothing is read from the log
    // again.
    connect(toggle_, &QPushButton::clicked, this, [this] {
        expanded_ = !expanded_;
        applyFolding();
    });
    list->body()->addWidget(toggle_, 0, Qt::AlignLeft);
    states_ = new views::PanelStates(loading, empty, list, false);
    outer->addWidget(states_);

    // Must stay last: the handlers use states_, rows_ and toggle_, which have no initial values in
    // the class, so an event delivered early would otherwise meet unset pointers.
    views::bindWatch(
        this, log.watchRecent(this),
        views::WatchHandlers<std::vector<store::AuditEvent>>{
            [this](const std::vector<store::AuditEvent>& events) { showEvents(events); },
            [this](const QString& error) {
                showError(error);
            }});
}

QString AuditLogPanel::actionLabel(store::AuditAction action)
{
    switch (action) {
    case store::AuditAction::created:
        return QStringLiteral("Utworzono");
    case store::AuditAction::updated:
        return QStringLiteral("Zmieniono dane");
    case store::AuditAction::finalized:
        return QStringLiteral("Zamknięto protokół");
    case store::AuditAction::amended:
        return QStringLiteral("Dodano korektę");
    case store::AuditAction::exported:
        return QStringLiteral("Wygenerowano PDF");
    case store::AuditAction::signed_:
        return QStringLiteral("Złożono podpis");
    case store::AuditAction::backedUp:
        return QStringLiteral("Wykonano kopię zapasową");
    case store::AuditAction::restored:
        return QStringLiteral("Odtworzono dane z kopii");
    case store::AuditAction::erased:
        return QStringLiteral("Usunięto dane osobowe");
    }
    // Reached only by a value outside the cases above; the row then shows an empty action text.
    return QString();
}

QString AuditLogPanel::entityLabel(const QString& entityType)
{
    static const std::pair<const char*, const char*> names[] = {
        {"Protocol", "Protokół"},        {"Client", "Klient"},  {"Vehicle", "Pojazd"},
        {"Reservation", "Rezerwacja"},   {"Photo", "Zdjęcie"},  {"Amendment", "Korekta"},
        {"DamageMarker", "Uszkodzenie"}, {"Backup", "Katalog"},
    };
    // The match is exact and case-sensitive, so "Client" becomes "Klient" while "client" falls
    // through and is returned unchanged.
    for (const auto& [type, label] : names) {
        if (entityType == QLatin1String(type)) {
            // The labels hold letters outside Latin-1, such as "ł" and "ę", so they need UTF-8
            // decoding; the type names are plain ASCII.
            return QString::fromUtf8(label);
        }
    }
    return entityType;
}

QString AuditLogPanel::timeText(const store::DateTime& timestamp)
{
    // Fixed to Polish whatever the system language is, so that month names match the rest of the
    // panel. Only the time zone comes from the system.
    static const QLocale polish(QLocale::Polish, QLocale::Poland);
    return polish.toString(timestamp.toLocal().toQDateTime(),
                           QStringLiteral("d MMM yyyy, HH:mm:ss"));
}

// Replaces the whole list instead of merging: `events` is the complete new content, in the order
// in which it is shown. expanded_ is left alone, so an update does not fold a list the user has
// opened.
void AuditLogPanel::showEvents(const std::vector<store::AuditEvent>& events)
{
    count_ = events.size();
    // The old rows stay in the hidden list card; the next list that is not empty removes them
    // below.
    if (events.empty()) {
        states_->showEmpty();
        return;
    }
    for (QWidget* row : rowWidgets_) {
        // deleteLater waits for the event loop, so without hiding them first the old rows could
        // still show beside the new ones.
        row->hide();
        row->deleteLater();
    }
    rowWidgets_.clear();
    // takeAt hands over the layout item, which has to be deleted here. Deleting it does not delete
    // its widget; that was scheduled above.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item;
    }
    for (size_t i = 0; i < events.size(); ++i) {
        // Three events give five entries: row, divider, row, divider, row. applyFolding relies on
        // this alternation, and dividers must be in rowWidgets_ to be hidden and removed with the
        // rows.
        if (i > 0) {
            QFrame* divider = views::theme::makeDivider();
            rows_->addWidget(divider);
            rowWidgets_ << divider;
        }
        QWidget* row = eventRow(events[i]);
        rows_->addWidget(row);
        rowWidgets_ << row;
    }
    applyFolding();
    states_->showContent();
}

void AuditLogPanel::showError(const QString& error)
{
    states_->showError(QStringLiteral("Nie udało się wczytać dziennika zdarzeń."), error);
}

// With 12 events rowWidgets_ has 23 entries; folded, the first 2 * 8 - 1 = 15 are visible, which
// is eight rows and the seven dividers between them, with no divider left hanging at the end. With
// exactly eight events nothing folds and all 15 entries show.
void AuditLogPanel::applyFolding()
{
    const bool folds = count_ > static_cast<size_t>(kFoldedRows);
    // Row i sits at index 2i (a divider before every row but the first).
    const qsizetype visible = folds && !expanded_ ? 2 * kFoldedRows - 1 : rowWidgets_.size();
    for (qsizetype i = 0; i < rowWidgets_.size(); ++i) {
        rowWidgets_[i]->setVisible(i < visible);
    }
    toggle_->setVisible(folds);
    // The number is the count of all loaded events, including the eight already visible.
    toggle_->setText(expanded_ ? QStringLiteral("Pokaż mniej")
                               : QStringLiteral("Pokaż wszystkie (%1)").arg(count_));
}

}  // namespace welmora::settings
