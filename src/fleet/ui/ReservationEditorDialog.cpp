#include "fleet/ui/ReservationEditorDialog.h"

#include "fleet/core/VehicleRules.h"
#include "fleet/ui/CalendarUi.h"
#include "fleet/ui/DateTimeField.h"
#include "fleet/ui/FleetButtons.h"
#include "fleet/ui/FormScrollArea.h"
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
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::theme::TextRole;

namespace {

// Takes Enter from a one-line field and moves the focus on to `next`, as the
// keyboard's next-field action does, so that the key does not press the
// dialog's default button.
class NextFieldOnEnter : public QObject {
public:
    NextFieldOnEnter(QWidget* next, QObject* parent) : QObject(parent), next_(next) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && next_) {
                next_->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> next_;
};

constexpr int kWidth = 540;
// The table's bound of a reservation's title.
constexpr int kTitleMaxLength = 200;
constexpr std::array<ReservationKind, 3> kKinds{ReservationKind::reservation,
                                                ReservationKind::service, ReservationKind::blocked};

QLabel* fieldCaption(const QString& text, QWidget* parent)
{
    return views::theme::makeLabel(text.toUpper(), TextRole::labelSmall, parent);
}

// A picker as wide as the form's column, whatever the length of its items (a
// busy car's line names what it is busy with): the chosen item is shortened
// with an ellipsis, whole in the tooltip and in the open list.
class ColumnPicker : public QComboBox {
public:
    explicit ColumnPicker(QWidget* parent) : QComboBox(parent)
    {
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        setMinimumContentsLength(20);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        option.currentText = shownText(option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }

    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            QStyleOptionComboBox option;
            initStyleOption(&option);
            if (shownText(option) != option.currentText) {
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), option.currentText,
                                   this);
            } else {
                QToolTip::hideText();
            }
            return true;
        }
        return QComboBox::event(event);
    }

private:
    QString shownText(const QStyleOptionComboBox& option) const
    {
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                    QStyle::SC_ComboBoxEditField, this);
        const int icon = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
        return fontMetrics().elidedText(option.currentText, Qt::ElideRight,
                                        std::max(0, field.width() - icon - 4));
    }
};

void setLabelColor(QLabel* label, const QColor& color)
{
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
}

}  // namespace

ReservationEditorDialog::ReservationEditorDialog(services::AppServices& services, Input input,
                                                 QWidget* parent)
    : QWidget(parent), services_(services), input_(std::move(input))
{
    setObjectName(QStringLiteral("reservationEditor"));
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
    auto* column = new QWidget;
    column_ = column;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(kindSelector());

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

    clientBox_ = new QWidget(column);
    auto* clientColumn = new QVBoxLayout(clientBox_);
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
    notes_->setFixedHeight(2 * notes_->fontMetrics().lineSpacing() + 18);
    layout->addWidget(notes_);
    notices_ = new QVBoxLayout;
    notices_->setContentsMargins(0, 0, 0, 0);
    notices_->setSpacing(0);
    layout->addLayout(notices_);
    // The fields stay at the top of the room the editor keeps.
    layout->addStretch(1);
    outer->addWidget(new FormScrollArea(column, kWidth), 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = textButton(
        QStringLiteral("Anuluj"), QStringLiteral("reservationCancel"),
        [this] { views::popFalse(this); }, this);
    save_ = filledButton(
        QStringLiteral("Zapisz"), QStringLiteral("reservationSave"),
        [this] { views::spawn(this, save()); }, this);
    save_->setMinimumWidth(save_->fontMetrics().horizontalAdvance(QStringLiteral("Zapisywanie…")) +
                           36);
    save_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    outer->addLayout(buttons);
    // Enter in the description goes on to the notes; anywhere else it saves.
    description_->installEventFilter(new NextFieldOnEnter(notes_, description_));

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
        setForm(withStart(form_, t));
    };
    endField_->onChanged = [this](const DateTime& t) {
        setForm(withEnd(form_, t));
    };
    connect(openEnd_, &QCheckBox::clicked, this,
            [this](bool on) { setForm(withOpenEnd(form_, on)); });

    refresh();
    views::spawn(this, loadClients());
    if (input_.event && input_.event->reservationId) {
        notes_->setEnabled(false);
        notes_->setPlaceholderText(QStringLiteral("Wczytywanie…"));
        views::spawn(this, loadStoredNotes(*input_.event->reservationId));
    }
}

QSize ReservationEditorDialog::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    if (heldHeight_ > 0) {
        hint.setHeight(heldHeight_);
    }
    return hint;
}

int ReservationEditorDialog::heightForWidth(int width) const
{
    return heldHeight_ > 0 ? heldHeight_ : QWidget::heightForWidth(width);
}

void ReservationEditorDialog::showEvent(QShowEvent* event)
{
    if (heldHeight_ == 0) {
        heldHeight_ = heightToHold();
        updateGeometry();
    }
    QWidget::showEvent(event);
}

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
        height += clientBox_->sizeHint().height();
    }
    // A conflict's box of one event with its spacing, unless a notice is there already.
    if (notices_->isEmpty()) {
        FleetEvent sample;
        sample.title = QStringLiteral("Rezerwacja na czas naprawy");
        sample.start = input_.now;
        sample.end = input_.now;
        std::unique_ptr<QWidget> box(conflictWarning({sample}));
        box->ensurePolished();
        const int boxWidth = column_->width() > 0 ? column_->width() : kWidth;
        height += 16 + (box->hasHeightForWidth() ? box->heightForWidth(boxWidth)
                                                 : box->sizeHint().height());
    }
    return height;
}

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

void ReservationEditorDialog::setForm(const ReservationForm& form)
{
    form_ = form;
    refresh();
}

void ReservationEditorDialog::refresh()
{
    for (size_t i = 0; i < kKinds.size(); ++i) {
        const bool chosen = form_.kind == kKinds[i];
        const QColor color = chosen ? c::accent : c::textMuted;
        kinds_[i]->setChecked(chosen);
        kinds_[i]->setIcon(views::icons::icon(reservationKindGlyph(kKinds[i]), color, 18));
        kinds_[i]->setStyleSheet(
            QStringLiteral(
                "QToolButton { border: %1px solid %2; border-radius: 6px; color: %3;"
                " font-size: 12px; font-weight: %4; background: transparent; padding: 6px; }"
                "QToolButton[focusRing=\"true\"]:focus { border: 2px solid %5; padding: 5px; }")
                .arg(chosen ? QStringLiteral("1.4") : QStringLiteral("1"),
                     (chosen ? c::accent : c::border).name(), color.name(),
                     chosen ? QStringLiteral("600") : QStringLiteral("500"), c::text.name()));
    }
    const std::vector<VehicleAvailability> availability =
        vehicleAvailability(input_.vehicles, input_.events, form_, editedId_);
    refreshVehicles(availability);
    const FreeVehiclesLine free = freeVehiclesLine(availability);
    freeLine_->setText(free.text);
    setLabelColor(freeLine_, free.warning ? c::error : c::textMuted);

    clientBox_->setVisible(form_.kind == ReservationKind::reservation);
    refreshClients();

    startField_->setValue(form_.start);
    endField_->setVisible(form_.end.has_value());
    openEndPlaceholder_->setVisible(!form_.end.has_value());
    if (form_.end) {
        endField_->setValue(*form_.end);
    }
    openEnd_->setChecked(!form_.end.has_value());
    const KindTexts texts = reservationKindTexts(form_.kind);
    descriptionLabel_->setText(texts.descriptionLabel.toUpper());
    description_->setPlaceholderText(texts.descriptionHint);

    views::clearLayout(notices_);
    const bool valid = isPeriodValid(form_);
    const ConflictList conflicts = formConflicts(form_, input_.events, editedId_);
    if (!valid) {
        notices_->addSpacing(16);
        notices_->addWidget(editorNotice(
            QStringLiteral("Koniec przed początkiem"),
            QStringLiteral("Termin zakończenia musi być późniejszy niż termin rozpoczęcia."),
            QStringLiteral("invalidPeriodNotice")));
    } else if (!conflicts.isEmpty()) {
        notices_->addSpacing(16);
        notices_->addWidget(conflictWarning(conflicts.events));
    }
    if (error_) {
        notices_->addSpacing(16);
        notices_->addWidget(editorNotice(QStringLiteral("Nie udało się zapisać"), *error_,
                                         QStringLiteral("saveErrorNotice")));
    }
    cancel_->setEnabled(!saving_);
    save_->setEnabled(canSaveReservation(form_, saving_, conflicts.isEmpty()));
    save_->setText(saving_ ? QStringLiteral("Zapisywanie…") : QStringLiteral("Zapisz"));
}

void ReservationEditorDialog::refreshVehicles(const std::vector<VehicleAvailability>& availability)
{
    const QSignalBlocker blocker(vehiclePicker_);
    vehiclePicker_->clear();
    for (size_t i = 0; i < input_.vehicles.size(); ++i) {
        const Vehicle& vehicle = input_.vehicles[i];
        const VehicleAvailability& state = availability[i];
        QString text = vehicle.registrationNumber();
        const QString name = vehicleName(vehicle);
        if (!name.isEmpty()) {
            text += QStringLiteral("  ") + name;
        }
        if (!state.free) {
            text += QStringLiteral("  · zajęte: ") + state.conflicts.front().title;
        }
        vehiclePicker_->addItem(views::icons::icon(state.free ? views::icons::Glyph::checkCircle
                                                              : views::icons::Glyph::close,
                                                   state.free ? c::success : c::error, 15),
                                text, vehicle.id());
    }
    if (form_.vehicleId && vehiclePicker_->findData(*form_.vehicleId) < 0) {
        // The edited reservation's car is no longer in the fleet's list.
        vehiclePicker_->insertItem(0, QStringLiteral("Pojazd spoza listy"), *form_.vehicleId);
    }
    vehiclePicker_->setCurrentIndex(form_.vehicleId ? vehiclePicker_->findData(*form_.vehicleId)
                                                    : -1);
}

void ReservationEditorDialog::refreshClients()
{
    const QSignalBlocker blocker(clientPicker_);
    clientPicker_->clear();
    clientPicker_->addItem(QStringLiteral("— nie wskazano —"), QString());
    for (const Client& client : clients_) {
        clientPicker_->addItem(client.fullName(), client.id());
    }
    if (form_.clientId && clientPicker_->findData(*form_.clientId) < 0) {
        // Not among the live clients (or not loaded yet): kept as it is.
        clientPicker_->addItem(QStringLiteral("Klient spoza listy"), *form_.clientId);
    }
    clientPicker_->setCurrentIndex(form_.clientId ? clientPicker_->findData(*form_.clientId) : 0);
    if (clientsError_) {
        clientHint_->setText(QStringLiteral("Nie udało się wczytać listy klientów"));
        setLabelColor(clientHint_, c::error);
    } else {
        clientHint_->setText(
            QStringLiteral("Rezerwację można zapisać, zanim wiadomo, kto przyjedzie"));
        setLabelColor(clientHint_, c::textMuted);
    }
}

QCoro::Task<void> ReservationEditorDialog::loadClients()
{
    QPointer<ReservationEditorDialog> self(this);
    std::optional<std::vector<Client>> loaded;
    std::optional<QString> failure;
    try {
        loaded = co_await services_.clients.getAll();
    } catch (...) {
        failure = store::userErrorTextLogged(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    if (loaded) {
        clients_ = std::move(*loaded);
    }
    clientsError_ = failure;
    refreshClients();
}

QCoro::Task<void> ReservationEditorDialog::loadStoredNotes(QString reservationId)
{
    QPointer<ReservationEditorDialog> self(this);
    std::optional<Reservation> stored;
    bool loaded = false;
    try {
        stored = co_await services_.reservations.getById(reservationId);
        loaded = true;
    } catch (...) {
        loaded = false;
    }
    if (!self) {
        co_return;
    }
    notes_->setPlaceholderText({});
    notes_->setEnabled(true);
    if (loaded && stored) {
        notes_->setPlainText(stored->notes().value_or(QString()));
        notesLoaded_ = true;
    }
}

QCoro::Task<void> ReservationEditorDialog::save()
{
    if (!canSaveReservation(form_, saving_,
                            formConflicts(form_, input_.events, editedId_).isEmpty())) {
        co_return;
    }
    QPointer<ReservationEditorDialog> self(this);
    saving_ = true;
    error_.reset();
    refresh();
    const ReservationForm form = form_;
    const QString title =
        reservationTitle(form.kind, description_->text(), form.clientId, clients_);
    const QString notes = notes_->toPlainText();
    std::optional<QString> failure;
    try {
        if (input_.event && input_.event->reservationId) {
            store::ReservationUpdate changes;
            changes.endAt = form.end;
            changes.clearEnd = !form.end;
            changes.vehicleId = form.vehicleId;
            changes.kind = form.kind;
            changes.title = title;
            changes.clientId = form.clientId;
            changes.clearClient = !form.clientId;
            const NotesChange notesUpdate = notesChange(notesLoaded_, notes);
            changes.notes = notesUpdate.notes;
            changes.clearNotes = notesUpdate.clear;
            const Reservation updated = co_await services_.reservations.update(
                *input_.event->reservationId, form.start, changes);
            Q_UNUSED(updated);
        } else {
            const Reservation created = co_await services_.reservations.create(
                *form.vehicleId, form.kind, form.start, form.end, title, form.clientId, notes);
            Q_UNUSED(created);
        }
    } catch (const store::DomainValidationException& e) {
        failure = e.message();
    } catch (...) {
        failure = store::userErrorTextLogged(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    if (!failure) {
        views::popTrue(this);
        co_return;
    }
    saving_ = false;
    error_ = failure;
    refresh();
}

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
