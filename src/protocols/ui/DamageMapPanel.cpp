/*
 * Joins the widgets of the damage map to the marker repository. User actions start coroutines that
 * write to services_.damageMarkers and never touch markers_ themselves. The repository's watch
 * then reports the markers to showMarkers(), which replaces markers_ and calls refresh() to pass
 * the new state to the child widgets. view_ selects which markers count as being on the current
 * drawing, and pendingPresets_ bridges the time between pressing a preset and seeing its marker.
 * Each coroutine can outlive the panel, so it checks a QPointer after every wait before using a
 * member.
 */
#include "protocols/ui/DamageMapPanel.h"

#include "protocols/ui/DamageDiagram.h"
#include "protocols/ui/DamageEditorDialog.h"
#include "protocols/ui/DamageMarkerList.h"
#include "protocols/ui/DamageQuickPresets.h"
#include "protocols/ui/DamageViewTabs.h"
#include "protocols/ui/DiagramCard.h"
#include "services/AppServices.h"
#include "store/records/Domain.h"
#include "views/async/BindWatch.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/navigation/Snackbar.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/ErrorPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace welmora::protocols {

namespace theme = views::theme;
namespace colors = views::theme::colors;

namespace {

// The gap is a margin inside the holder, and the column itself has no spacing. Hiding the holder
// therefore removes the gap together with the child, which is why tapHint_ and originLegend_ point
// to holders.
QWidget* withTopGap(QWidget* child, int gap, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* box = new QVBoxLayout(holder);
    box->setContentsMargins(0, gap, 0, 0);
    box->addWidget(child);
    return holder;
}

// A filled circle in a fixed 10 by 10 square. The half-pixel inset on each side leaves a diameter
// of 9, so the smoothed edge is not cut off at the widget's border.
class Dot : public QWidget {
public:
    Dot(const QColor& colour, QWidget* parent) : QWidget(parent), colour_(colour)
    {
        setFixedSize(10, 10);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    QColor colour_;
};

// The style sheet names the box by its object name so that the background and radius do not spread
// to the label inside. The outer holder centres the box between two stretches, keeping it as
// narrow as its text.
QWidget* makeTapHint(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("damageTapHint"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#damageTapHint { background: %1; border-radius: 6px; }")
                           .arg(colors::surface.name()));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 12, 8);
    QLabel* text = theme::makeLabel(QStringLiteral("Dotknij miejsca uszkodzenia"),
                                    theme::TextRole::bodySmall, box);
    theme::setTone(text, "muted");
    row->addWidget(text);
    auto* holder = new QWidget(parent);
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addStretch(1);
    centre->addWidget(box);
    centre->addStretch(1);
    return holder;
}

}  // namespace

QWidget* makeMarkerOriginLegend(const QString& issueLabel, const QString& currentLabel,
                                QWidget* parent)
{
    auto* legend = new QWidget(parent);
    legend->setObjectName(QStringLiteral("markerOriginLegend"));
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new Dot(QColor(0x8A, 0x93, 0xA3), legend));
    QLabel* issue = theme::makeLabel(issueLabel, theme::TextRole::bodySmall, legend);
    issue->setObjectName(QStringLiteral("issueLegendLabel"));
    row->addWidget(issue);
    row->addSpacing(16);
    row->addWidget(new Dot(QColor(0xDC, 0x26, 0x26), legend));
    row->addWidget(theme::makeLabel(currentLabel, theme::TextRole::bodySmall, legend));
    row->addStretch(1);
    return legend;
}

// Issue markers are taken once and stay fixed for the panel's life; only the protocol's own
// markers are watched. The registration is handed to the drawing and not kept here.
DamageMapPanel::DamageMapPanel(services::AppServices& services, QString protocolId,
                               std::vector<DamageMarker> issueMarkers,
                               std::optional<QString> issueLegendLabel,
                               std::optional<QString> registration, QWidget* parent)
    : QWidget(parent),
      services_(services),
      protocolId_(std::move(protocolId)),
      issueMarkers_(std::move(issueMarkers)),
      content_(new QWidget(this))
{
    setObjectName(QStringLiteral("damageMapPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(content_);

    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    tabs_ = new DamageViewTabs(content_);
    connect(tabs_, &DamageViewTabs::viewChosen, this, &DamageMapPanel::selectView);
    column->addWidget(tabs_);

    card_ = new DiagramCard(view_, content_);
    DamageDiagram* drawing = card_->diagram();
    drawing->setRegistration(registration);
    drawing->setTapAction([this](double x, double y) { addMarkerAt(x, y); });
    drawing->setEditAction([this](const DamageMarker& marker) { editMarker(marker); });
    column->addWidget(withTopGap(card_, 16, content_));

    tapHint_ = withTopGap(makeTapHint(content_), 12, content_);
    column->addWidget(tapHint_);

    originLegend_ = withTopGap(
        makeMarkerOriginLegend(issueLegendLabel.value_or(QStringLiteral("Było przy wydaniu")),
                               QStringLiteral("Zaznaczone teraz"), content_),
        12, content_);
    // Decided once, since issueMarkers_ never changes. The legend looks at all views together, so
    // it also stays visible on a view that has no issue marker.
    originLegend_->setVisible(!issueMarkers_.empty());
    column->addWidget(originLegend_);

    presets_ = new DamageQuickPresets(content_);
    connect(presets_, &DamageQuickPresets::addPreset, this, &DamageMapPanel::addPreset);
    connect(presets_, &DamageQuickPresets::removeMarker, this, &DamageMapPanel::removeMarker);
    column->addWidget(withTopGap(presets_, 12, content_));

    list_ =
        new DamageMarkerList([this](const DamageMarker& marker) { editMarker(marker); }, content_);
    column->addWidget(withTopGap(list_, 16, content_));

    // Must come after all child widgets are created, because refresh() uses them, list_ being the
    // last. It shows the issue markers before the watch has reported anything.
    refresh();

    auto* watch = services_.damageMarkers.watchForProtocol(this, protocolId_);
    views::bindWatch<std::vector<DamageMarker>>(
        this, watch,
        views::WatchHandlers<std::vector<DamageMarker>>{
            [this](const std::vector<DamageMarker>& markers) { showMarkers(markers); },
            [this](const QString& error) {
                showError(error);
            }});
}

DamageDiagram* DamageMapPanel::diagram() const
{
    return card_->diagram();
}

// view_ has to be set before refresh(), which filters by it. Coroutines already running keep the
// view they were started with, so changing tabs does not move a marker being added.
void DamageMapPanel::selectView(DamageView view)
{
    view_ = view;
    tabs_->setSelected(view);
    card_->setView(view);
    refresh();
}

// Each report replaces the whole list. It also releases the presets whose write has finished;
// those still being written stay pending, so a report caused by another change does not open the
// way for a duplicate.
void DamageMapPanel::showMarkers(std::vector<DamageMarker> markers)
{
    markers_ = std::move(markers);
    std::erase_if(pendingPresets_, [](const PendingPreset& p) { return p.written; });
    if (error_) {
        error_->deleteLater();
        error_ = nullptr;
        content_->show();
    }
    refresh();
}

// The content is hidden, not destroyed, so the next report can bring it back through
// showMarkers(). While an error panel is up, further errors create no second one.
void DamageMapPanel::showError(const QString& error)
{
    if (!error_) {
        error_ = new views::ErrorPanel(
            QStringLiteral("Nie udało się wczytać znaczników uszkodzeń."), error, {}, this);
        error_->setObjectName(QStringLiteral("damageMapError"));
        layout()->addWidget(error_);
    }
    content_->hide();
}

// Must run after any change of view_ or markers_. Tab counts, presets and the list get only the
// protocol's own markers, while the tap hint also looks at the issue markers. With one issue
// marker and no own marker on the top view, the hint is hidden although the list is empty.
void DamageMapPanel::refresh()
{
    tabs_->setCounts(markerCountsByView(markers_));
    card_->diagram()->setMarkers(markers_, issueMarkers_);
    const auto onView = [this](const DamageMarker& m) {
        return isMarkerOnView(view_, m);
    };
    const bool anyHere = std::any_of(markers_.begin(), markers_.end(), onView) ||
                         std::any_of(issueMarkers_.begin(), issueMarkers_.end(), onView);
    tapHint_->setVisible(!anyHere);
    presets_->showFor(view_, markers_);
    list_->setMarkers(markers_);
}

void DamageMapPanel::addMarkerAt(double x, double y)
{
    views::spawn(this, addMarkerTask(view_, x, y));
}

// The task takes the marker by value. The reference may point into data that the next report
// replaces while the editor is still open.
void DamageMapPanel::editMarker(const DamageMarker& marker)
{
    views::spawn(this, editMarkerTask(marker));
}

// A preset counts as pending by view and note together: a quick second press on the same view is
// dropped, while the same note on another view goes through. This relies on QCoro tasks starting
// at once, so addPresetTask() has made its entry before this call returns.
void DamageMapPanel::addPreset(const DamagePreset& preset)
{
    const bool pending = std::any_of(
        pendingPresets_.begin(), pendingPresets_.end(),
        [&](const PendingPreset& p) { return p.view == view_ && p.note == preset.note; });
    if (pending) {
        return;
    }
    views::spawn(this, addPresetTask(view_, preset));
}

// Deletes straight away, without opening the editor; only the id is needed.
void DamageMapPanel::removeMarker(const DamageMarker& marker)
{
    views::spawn(this, removeMarkerTask(marker.id()));
}

namespace {

constexpr int kEditorWidth = 440;

// Awaits one write of the markers and gives the message the user sees when it
// fails: a refusal of the repository unchanged, anything else one sentence.
template <class T>
QCoro::Task<QString> failureOf(QCoro::Task<T> write)
{
    // Callers read an empty string as success, so a refusal has to carry a message to be noticed.
    // The await stands inside the try because that is where QCoro rethrows an exception from the
    // task.
    try {
        co_await std::move(write);
    } catch (const store::DomainValidationException& e) {
        co_return e.message();
    } catch (...) {
        co_return QStringLiteral("Nie udało się zapisać.");
    }
    co_return QString();
}

// The marker is a by-value parameter so that it lives in the coroutine's frame. An empty result
// means the sheet closed without one, as after cancelling.
QCoro::Task<std::optional<DamageEditorResult>> openEditor(views::Navigator* navigator,
                                                          std::optional<DamageMarker> marker)
{
    views::OverlayOptions options;
    options.width = kEditorWidth;
    auto* editor = new DamageEditorDialog(marker);
    std::optional<DamageEditorResult> result =
        co_await navigator->showSheet<DamageEditorResult>(editor, options);
    co_return result;
}

}  // namespace

// Opens the editor first and writes only once it closes with a result. The view is the one shown
// at the tap. On success nothing is updated here, as the new marker arrives through the watch.
QCoro::Task<void> DamageMapPanel::addMarkerTask(DamageView view, double x, double y)
{
    QPointer<DamageMapPanel> self(this);
    views::Navigator* navigator = views::Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    const std::optional<DamageMarker> none;
    const std::optional<DamageEditorResult> result = co_await openEditor(navigator, none);
    if (!self || !result) {
        co_return;
    }
    QCoro::Task<DamageMarker> write =
        services_.damageMarkers.addMarker(protocolId_, view, result->kind, x, y, result->note);
    const QString failure = co_await failureOf(std::move(write));
    if (self && !failure.isEmpty()) {
        showFailure(failure);
    }
}

QCoro::Task<void> DamageMapPanel::editMarkerTask(DamageMarker marker)
{
    QPointer<DamageMapPanel> self(this);
    views::Navigator* navigator = views::Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    const std::optional<DamageEditorResult> result = co_await openEditor(navigator, marker);
    if (!self || !result) {
        co_return;
    }
    // The remove flag decides first, and the kind and note in the result are then ignored. Only
    // the chosen branch is evaluated, so just one write is started.
    QCoro::Task<void> write = result->remove ? services_.damageMarkers.deleteMarker(marker.id())
                                             : services_.damageMarkers.updateMarker(
                                                   marker.id(), result->kind, result->note);
    const QString failure = co_await failureOf(std::move(write));
    if (self && !failure.isEmpty()) {
        showFailure(failure);
    }
}

QCoro::Task<void> DamageMapPanel::addPresetTask(DamageView view, DamagePreset preset)
{
    QPointer<DamageMapPanel> self(this);
    // The serial finds this entry again after the wait, when positions may have shifted. If
    // presets 0 and 1 are pending and 0 fails, its entry is erased and 1 moves to the front, yet
    // is still found by its serial.
    const quint64 serial = nextPresetSerial_++;
    pendingPresets_.push_back({serial, view, preset.note});
    QCoro::Task<DamageMarker> write = services_.damageMarkers.addMarker(
        protocolId_, view, preset.kind, preset.x, preset.y, preset.note);
    const QString failure = co_await failureOf(std::move(write));
    if (!self) {
        co_return;
    }
    auto it = std::find_if(pendingPresets_.begin(), pendingPresets_.end(),
                           [serial](const PendingPreset& p) { return p.serial == serial; });
    if (it != pendingPresets_.end()) {
        if (failure.isEmpty()) {
            // Until the stream shows the new marker and its chip turns selected.
            it->written = true;
        } else {
            // A failed write brings no marker that would release the entry, so it is dropped here
            // and the preset can be pressed again.
            pendingPresets_.erase(it);
        }
    }
    if (!failure.isEmpty()) {
        showFailure(failure);
    }
}

QCoro::Task<void> DamageMapPanel::removeMarkerTask(QString markerId)
{
    QPointer<DamageMapPanel> self(this);
    QCoro::Task<void> write = services_.damageMarkers.deleteMarker(markerId);
    const QString failure = co_await failureOf(std::move(write));
    if (self && !failure.isEmpty()) {
        showFailure(failure);
    }
}

// Uses the panel itself, so coroutines must check their QPointer before calling it.
void DamageMapPanel::showFailure(const QString& message)
{
    views::Snackbar::show(this, message);
}

}  // namespace welmora::protocols
