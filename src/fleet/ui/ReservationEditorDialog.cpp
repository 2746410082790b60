/*
 * Builds the reservation editor's widgets, wires their signals and fixes the height it keeps. The
 * constructor derives form_ from the input, makes the fields top to bottom, connects them, and
 * only then calls refresh(), which writes form_ into them. From there a choice of kind, vehicle,
 * client or period goes one way: its handler passes a changed copy of form_ to setForm(), which
 * stores it and refreshes the widgets. The description and the notes stay outside that loop and
 * are read from their fields by save(). open() shows the dialog and passes on its result.
 */
#include "fleet/ui/ReservationEditorDialog.h"

#include "fleet/core/VehicleRules.h"
#include "fleet/ui/CalendarUi.h"
#include "fleet/ui/ColumnPicker.h"
#include "fleet/ui/DateTimeField.h"
#include "fleet/ui/FleetButtons.h"
#include "fleet/ui/FormScrollArea.h"
#include "fleet/ui/NextFieldOnEnter.h"
#include "services/AppServices.h"
#include "store/records/Domain.h"
#include "store/records/ErrorText.h"
#include "store/records/UserErrorText.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Accessibility.h"
#include "views/widgets/DetailsFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::theme::TextRole;

namespace {

constexpr int kWidth = 540;
// The table's bound of a reservation's title.
constexpr int kTitleMaxLength = 200;

QLabel* fieldCaption(const QString& text, QWidget* parent)
{
    return views::theme::makeLabel(text.toUpper(), TextRole::labelSmall, parent);
}

}  // namespace

// input is moved into input_, so the body reads only the member. The steps depend on their order:
// column_ must exist before the build methods that use it as parent, notes_ and description_
// before the event filter, and the fields before connectFields() and refresh(), which dereference
// them without a check. The two loads start last because they finish by writing to those fields.
ReservationEditorDialog::ReservationEditorDialog(services::AppServices& services, Input input,
                                                 QWidget* parent)
    : QWidget(parent), services_(services), input_(std::move(input))
{
    setObjectName(QStringLiteral("reservationEditor"));
    // This id goes to the availability and conflict checks as editedId_; the repository calls use
    // the event's separate reservationId.
    if (input_.event) {
        editedId_ = input_.event->id;
    }
    form_ = initialReservationForm(
        input_.vehicles, input_.now,
        input_.vehicle ? std::optional<QString>(input_.vehicle->id()) : std::nullopt, input_.start,
        input_.event);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(16);
    outer->addWidget(views::theme::makeLabel(
        input_.event ? QStringLiteral("Edycja rezerwacji") : QStringLiteral("Nowa rezerwacja"),
        TextRole::dialogTitle, this));
    column_ = new QWidget;
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(kindSelector());
    buildVehicleRows(layout);
    buildClientBox(layout);
    buildPeriodRows(layout);
    buildTextFields(layout);
    notices_ = new QVBoxLayout;
    notices_->setContentsMargins(0, 0, 0, 0);
    notices_->setSpacing(0);
    layout->addLayout(notices_);
    // The fields stay at the top of the room the editor keeps.
    layout->addStretch(1);
    outer->addWidget(new FormScrollArea(column_, kWidth), 1);
    buildButtons(outer);
    // Enter in the description goes on to the notes; anywhere else it saves.
    description_->installEventFilter(new NextFieldOnEnter(notes_, description_));
    connectFields();

    refresh();
    views::spawn(this, loadClients());
    // The notes are locked until loadStoredNotes() ends, so that text typed meanwhile is not
    // overwritten by the stored text. A new reservation, or an event without a reservationId, has
    // nothing to load and leaves the field open.
    if (input_.event && input_.event->reservationId) {
        notes_->setEnabled(false);
        notes_->setPlaceholderText(QStringLiteral("Wczytywanie…"));
        views::spawn(this, loadStoredNotes(*input_.event->reservationId));
    }
}

void ReservationEditorDialog::buildVehicleRows(QVBoxLayout* layout)
{
    QWidget* column = column_;
    layout->addSpacing(20);
    QLabel* vehicleCaption = fieldCaption(QStringLiteral("Pojazd"), column);
    layout->addWidget(vehicleCaption);
    layout->addSpacing(6);
    vehiclePicker_ = new ColumnPicker(column);
    vehiclePicker_->setObjectName(QStringLiteral("vehiclePicker"));
    // Labelled by its caption; the choice is its value.
    vehicleCaption->setBuddy(vehiclePicker_);
    vehiclePicker_->setAccessibleName(QStringLiteral("Pojazd"));
    layout->addWidget(vehiclePicker_);
    layout->addSpacing(8);
    freeLine_ = views::theme::makeLabel({}, TextRole::bodySmall, column);
    freeLine_->setObjectName(QStringLiteral("freeVehiclesLine"));
    freeLine_->setFont(views::theme::fontPx(11.5));
    layout->addWidget(freeLine_);
}

void ReservationEditorDialog::buildClientBox(QVBoxLayout* layout)
{
    clientBox_ = new QWidget(column_);
    auto* clientColumn = new QVBoxLayout(clientBox_);
    // The gap above the caption is a margin inside the box and not spacing in the outer layout, so
    // it disappears with the box for other kinds and is counted in the box's size hint in
    // heightToHold().
    clientColumn->setContentsMargins(0, 16, 0, 0);
    clientColumn->setSpacing(6);
    QLabel* clientCaption = fieldCaption(QStringLiteral("Klient (opcjonalnie)"), clientBox_);
    clientColumn->addWidget(clientCaption);
    clientPicker_ = new ColumnPicker(clientBox_);
    clientCaption->setBuddy(clientPicker_);
    clientPicker_->setAccessibleName(QStringLiteral("Klient (opcjonalnie)"));
    clientPicker_->setObjectName(QStringLiteral("clientPicker"));
    clientColumn->addWidget(clientPicker_);
    clientHint_ = views::theme::makeLabel({}, TextRole::bodySmall, clientBox_);
    clientHint_->setObjectName(QStringLiteral("clientHint"));
    clientColumn->addWidget(clientHint_);
    layout->addWidget(clientBox_);
}

// The end field and its placeholder share the row, and refresh() shows one or the other by whether
// the form has an end. Both have the same stretch as the start field, so swapping them leaves the
// row's proportions alone.
void ReservationEditorDialog::buildPeriodRows(QVBoxLayout* layout)
{
    QWidget* column = column_;
    layout->addSpacing(16);
    auto* period = new QHBoxLayout;
    period->setSpacing(12);
    startField_ = new DateTimeField(QStringLiteral("Od"), QStringLiteral("startField"), column);
    endField_ = new DateTimeField(QStringLiteral("Do"), QStringLiteral("endField"), column);
    openEndPlaceholder_ = new QWidget(column);
    openEndPlaceholder_->setObjectName(QStringLiteral("openEndPlaceholder"));
    auto* placeholder = new QVBoxLayout(openEndPlaceholder_);
    placeholder->setContentsMargins(0, 0, 0, 0);
    placeholder->setSpacing(8);
    placeholder->addWidget(fieldCaption(QStringLiteral("Do"), openEndPlaceholder_));
    QLabel* open = views::theme::makeLabel(QStringLiteral("do odwołania"), TextRole::bodyMedium,
                                           openEndPlaceholder_);
    open->setFixedHeight(40);
    open->setIndent(12);
    views::theme::setTone(open, "muted");
    open->setStyleSheet(
        QStringLiteral("border: 1px solid %1; border-radius: 6px;").arg(c::border.name()));
    placeholder->addWidget(open);
    period->addWidget(startField_, 1, Qt::AlignTop);
    period->addWidget(endField_, 1, Qt::AlignTop);
    period->addWidget(openEndPlaceholder_, 1, Qt::AlignTop);
    layout->addLayout(period);

    layout->addSpacing(8);
    auto* switchRow = new QHBoxLayout;
    switchRow->setSpacing(8);
    openEnd_ = new QCheckBox(QStringLiteral("Bez ustalonego końca"), column);
    openEnd_->setObjectName(QStringLiteral("openEndSwitch"));
    openEnd_->setFont(views::theme::fontPx(13));
    switchRow->addWidget(openEnd_);
    auto* info = new views::IconView(views::icons::Glyph::info, c::textMuted, 15, column);
    views::setIconTip(info,
                      QStringLiteral("Auto zajęte „do odwołania\" — blokuje wszystkie późniejsze "
                                     "terminy, dopóki rezerwacja nie zostanie zakończona."));
    switchRow->addWidget(info);
    switchRow->addStretch(1);
    layout->addLayout(switchRow);
}

void ReservationEditorDialog::buildTextFields(QVBoxLayout* layout)
{
    QWidget* column = column_;
    layout->addSpacing(16);
    descriptionLabel_ = fieldCaption({}, column);
    layout->addWidget(descriptionLabel_);
    layout->addSpacing(6);
    description_ = new QLineEdit(column);
    description_->setObjectName(QStringLiteral("reservationDescription"));
    description_->setMaxLength(kTitleMaxLength);
    if (input_.event) {
        description_->setText(input_.event->title);
    }
    layout->addWidget(description_);
    // The captions above the fields name them for a screen reader.
    descriptionLabel_->setBuddy(description_);
    layout->addSpacing(16);
    QLabel* notesCaption = fieldCaption(QStringLiteral("Uwagi"), column);
    layout->addWidget(notesCaption);
    layout->addSpacing(6);
    notes_ = new QPlainTextEdit(column);
    notes_->setObjectName(QStringLiteral("reservationNotes"));
    notesCaption->setBuddy(notes_);
    notes_->setTabChangesFocus(true);
    // Two lines of text plus 18 pixels: a line spacing of 17 gives 2 * 17 + 18 = 52.
    notes_->setFixedHeight(2 * notes_->fontMetrics().lineSpacing() + 18);
    layout->addWidget(notes_);
}

void ReservationEditorDialog::buildButtons(QVBoxLayout* outer)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = textButton(
        QStringLiteral("Anuluj"), QStringLiteral("reservationCancel"),
        [this] { views::popFalse(this); }, this);
    save_ = filledButton(
        QStringLiteral("Zapisz"), QStringLiteral("reservationSave"),
        [this] { views::spawn(this, save()); }, this);
    // Wide enough for the longer text shown while saving, so the button does not grow when
    // refresh() changes its text from "Zapisz".
    save_->setMinimumWidth(save_->fontMetrics().horizontalAdvance(QStringLiteral("Zapisywanie…")) +
                           36);
    save_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    outer->addLayout(buttons);
}

// The pickers use activated and the check box clicked, signals that Qt sends for user actions
// only. refresh() sets the same widgets from code, and with currentIndexChanged or toggled it
// could call setForm() again from within itself.
void ReservationEditorDialog::connectFields()
{
    connect(vehiclePicker_, &QComboBox::activated, this, [this](int index) {
        ReservationForm next = form_;
        next.vehicleId = vehiclePicker_->itemData(index).toString();
        setForm(next);
    });
    connect(clientPicker_, &QComboBox::activated, this, [this](int index) {
        ReservationForm next = form_;
        const QString id = clientPicker_->itemData(index).toString();
        next.clientId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        setForm(next);
    });
    startField_->onChanged = [this](const DateTime& t) {
        // withStart() returns a whole form and setForm() writes it back to both date fields, so an
        // end changed along with the start would show at once.
        setForm(withStart(form_, t));
    };
    endField_->onChanged = [this](const DateTime& t) {
        setForm(withEnd(form_, t));
    };
    connect(openEnd_, &QCheckBox::clicked, this,
            [this](bool on) { setForm(withOpenEnd(form_, on)); });
}

QSize ReservationEditorDialog::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    if (heldHeight_ > 0) {
        hint.setHeight(heldHeight_);
    }
    return hint;
}

// Must agree with sizeHint(): a layout that asks by width would otherwise get a height that
// changes with the contents.
int ReservationEditorDialog::heightForWidth(int width) const
{
    return heldHeight_ > 0 ? heldHeight_ : QWidget::heightForWidth(width);
}

// Measures on the first show only; a heldHeight_ of 0 means not measured yet. updateGeometry() is
// needed because sizeHint() answers differently from then on, and the surrounding layout may still
// hold the old hint.
void ReservationEditorDialog::showEvent(QShowEvent* event)
{
    if (heldHeight_ == 0) {
        heldHeight_ = heightToHold();
        updateGeometry();
    }
    QWidget::showEvent(event);
}

// Starts from the current contents and adds what is hidden or absent now. If the contents need
// 520, the hidden client box 80 and a sample conflict 90, the result is 520 + 80 + 16 + 90 = 706.
// With the client box shown and a notice already there, nothing is added. The QWidget versions are
// called by name to measure the layout, not the held height.
int ReservationEditorDialog::heightToHold() const
{
    ensurePolished();
    const int width = layout()->contentsRect().width() > 0 ? layout()->contentsRect().width()
                                                           : QWidget::sizeHint().width();
    int height =
        hasHeightForWidth() ? QWidget::heightForWidth(width) : QWidget::sizeHint().height();
    height = std::max(height, QWidget::sizeHint().height());
    // The client's fields that only a reservation has.
    if (clientBox_->isHidden()) {
        // isHidden() is true for a box that refresh() switched off; isVisible() would be false for
        // any child until the dialog itself is on screen.
        height += clientBox_->sizeHint().height();
    }
    // A conflict's box of one event with its spacing, unless a notice is there already.
    if (notices_->isEmpty()) {
        FleetEvent sample;
        sample.title = QStringLiteral("Rezerwacja na czas naprawy");
        sample.start = input_.now;
        sample.end = input_.now;
        // Made only to be measured; the unique_ptr deletes it at the end of this block.
        std::unique_ptr<QWidget> box(conflictWarning({sample}));
        box->ensurePolished();
        const int boxWidth = column_->width() > 0 ? column_->width() : kWidth;
        // 16 is the spacing that refresh() adds above a notice; the two must change together.
        height += 16 + (box->hasHeightForWidth() ? box->heightForWidth(boxWidth)
                                                 : box->sizeHint().height());
    }
    return height;
}

// kKinds, names and kinds_ are parallel: index i means the same kind in all three, and refresh()
// relies on it. A new kind must be added to each at the same place.
QWidget* ReservationEditorDialog::kindSelector()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const std::array<const char*, 3> names{"kindReservation", "kindService", "kindBlocked"};
    for (size_t i = 0; i < kKinds.size(); ++i) {
        auto* tile = new QToolButton(row);
        tile->setObjectName(QString::fromLatin1(names[i]));
        tile->setText(reservationKindTexts(kKinds[i]).selector);
        tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tile->setIconSize(QSize(18, 18));
        tile->setCheckable(true);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tile->setMinimumHeight(60);
        const ReservationKind kind = kKinds[i];
        // A checkable button toggles itself on a click, so clicking the chosen tile would uncheck
        // it; the refresh in setForm() checks it again.
        connect(tile, &QToolButton::clicked, this, [this, kind] {
            ReservationForm next = form_;
            next.kind = kind;
            setForm(next);
        });
        layout->addWidget(tile, 1);
        kinds_[i] = tile;
    }
    return row;
}

// A null widget or a missing navigator gives the same empty result as a dismissal, and the dialog
// is created only after that check. The dialog keeps services by reference, so services must
// outlive it.
QCoro::Task<std::optional<bool>> ReservationEditorDialog::open(QWidget* from,
                                                               services::AppServices& services,
                                                               Input input)
{
    views::Navigator* navigator = from ? views::Navigator::of(from) : nullptr;
    if (!navigator) {
        co_return std::nullopt;
    }
    auto* dialog = new ReservationEditorDialog(services, std::move(input));
    const std::optional<bool> result = co_await navigator->showDialog<bool>(dialog);
    co_return result;
}

}  // namespace welmora::fleet
