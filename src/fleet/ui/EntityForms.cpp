/*
 * Two dialogs that create a vehicle and a client, built from the same parts: labelled fields, a
 * hidden error box, a cancel and a save button, and a preview that follows the first field. The
 * static show() puts a dialog into the navigator and waits for its result. Saving checks the
 * fields, locks the buttons and awaits the service; success pops the dialog with the new record,
 * while failure unlocks it and shows the message with the typed texts kept. The saving flag is set
 * before the wait, so a second call during it does nothing. Both dialogs hold the services by
 * reference, so these must outlive them.
 */
#include "fleet/ui/EntityForms.h"

#include "services/AppServices.h"
#include "store/records/Domain.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/InitialsAvatar.h"
#include "views/widgets/RegistrationPlateBadge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::theme::TextRole;

// A labelled one-line field with the message of its rule under it and, for
// a capped field, a counter of the typed characters.
class FormField : public QWidget {
public:
    // A maxLength of 0 means no cap and no counter, and counter_ then stays null. The inner
    // widgets have the same object names in each field, so a lookup has to start from the field's
    // own name.
    FormField(const QString& label, const QString& name, int maxLength = 0,
              QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(name);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        QLabel* caption = views::theme::makeLabel(label, TextRole::bodySmall, this);
        views::theme::setTone(caption, "muted");
        column->addWidget(caption);
        edit_ = new QLineEdit(this);
        edit_->setObjectName(QStringLiteral("edit"));
        column->addWidget(edit_);
        auto* under = new QHBoxLayout;
        error_ = views::theme::makeLabel({}, TextRole::bodySmall, this);
        error_->setObjectName(QStringLiteral("fieldError"));
        views::theme::setTone(error_, "error");
        error_->hide();
        under->addWidget(error_, 1);
        if (maxLength > 0) {
            // The edit itself cuts typed or pasted text at the cap, so the counter cannot pass it.
            // With a cap of 20, "WA 12345" shows "8 / 20".
            edit_->setMaxLength(maxLength);
            counter_ = views::theme::makeLabel({}, TextRole::bodySmall, this);
            counter_->setObjectName(QStringLiteral("counter"));
            views::theme::setTone(counter_, "muted");
            under->addStretch(1);
            under->addWidget(counter_);
            const auto count = [this, maxLength] {
                counter_->setText(QString::number(edit_->text().size()) + QStringLiteral(" / ") +
                                  QString::number(maxLength));
            };
            connect(edit_, &QLineEdit::textChanged, this, count);
            // textChanged has not fired yet for the empty edit, so the first "0 / n" is written by
            // hand.
            count();
        }
        column->addLayout(under);
    }

    QLineEdit* edit() const { return edit_; }
    QString text() const { return edit_->text(); }
    void setProblem(const std::optional<QString>& problem)
    {
        // Typing does not clear a problem; it stays until the next call, which the dialogs make
        // when the user saves. Having a value decides, not its text: an empty string would still
        // mark the edit as wrong.
        error_->setText(problem.value_or(QString()));
        error_->setVisible(problem.has_value());
        views::theme::setStyleProperty(edit_, "error", problem.has_value());
    }
    // The next field takes the focus on Enter.
    void chainTo(FormField* next)
    {
        // The next edit is the connection's context, so the connection ends when that edit is
        // destroyed and the captured pointer is not used after it.
        connect(edit_, &QLineEdit::returnPressed, next->edit(),
                [next] { next->edit()->setFocus(); });
    }

private:
    QLineEdit* edit_;
    QLabel* error_;
    QLabel* counter_ = nullptr;
};

namespace {

constexpr int kFormWidth = 460;

// An empty plate-shaped box with its caption, before a number is typed.
class EmptyPlate : public QWidget {
public:
    EmptyPlate() { setFixedSize(190, 34); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c::outlineBorder, 1, Qt::DashLine));
        p.setBrush(c::surface);
        // The half-pixel inset centres the one-pixel pen inside the widget: across a width of 190
        // the outline runs from 0.5 to 189.5 and is not clipped at the edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        p.setPen(c::textMuted);
        p.setFont(views::theme::fontPx(10.5, QFont::Bold, 0.8));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("NUMER REJESTRACYJNY"));
    }
};

// Stays hidden, and so takes no room in the column, until a dialog's setError() gives it a text.
QLabel* errorBox(QWidget* parent)
{
    QLabel* box = views::theme::makeLabel({}, TextRole::bodyMedium, parent);
    box->setObjectName(QStringLiteral("formError"));
    box->setWordWrap(true);
    box->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; "
                                      "padding: 10px 12px; }")
                           .arg(c::dangerContainer.name(), c::error.name()));
    box->hide();
    return box;
}

QPushButton* actionButton(const QString& text, const char* variant, const QString& name,
                          QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    views::theme::setVariant(button, variant);
    return button;
}

// Puts a turning ring in place of the save button's label while saving.
void showSaving(QPushButton* save, const QString& label, bool saving)
{
    // The label is passed in because the button's own text is blank while saving and could not be
    // read back from it.
    save->setText(saving ? QString() : label);
    if (saving) {
        auto* ring = new views::BusyIndicator(16, 2, c::onAccent, save);
        ring->setObjectName(QStringLiteral("saveBusy"));
        // The ring is no part of a layout, so it is centred by hand from the button's present
        // size: in a button of 130 by 36 it sits at 57, 10.
        ring->move((save->width() - 16) / 2, (save->height() - 16) / 2);
        ring->show();
    } else if (auto* ring = save->findChild<views::BusyIndicator*>()) {
        // Found by type, as no pointer to the ring is kept. One ring is removed per call, so calls
        // with true and false have to alternate.
        ring->deleteLater();
    }
}

// The dialog's column, 460 wide.
QVBoxLayout* formColumn(QWidget* dialog, const QString& title)
{
    dialog->setFixedWidth(kFormWidth);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(views::theme::makeLabel(title, TextRole::dialogTitle, dialog));
    return column;
}

// Turns the exception being handled into a message for the error box. Call it only inside a catch
// block: the bare throw raises the current exception again, and with none the program terminates.
QString failureOf(const QString& prefix)
{
    try {
        throw;
    } catch (const store::DomainValidationException& e) {
        // A refusal by a domain rule is shown as its own message, without the prefix; other
        // exceptions get the prefix and their text.
        return e.message();
    } catch (...) {
        return prefix + views::currentExceptionText();
    }
}

}  // namespace

std::optional<QString> productionYearProblem(const QString& text)
{
    const QString trimmed = store::trimmed(text);
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    // toInt() also fails on a number too large for int, so "99999999999" gets the same message as
    // "19x0". "1949" parses and is refused by the range below, while 1950 and 2100 pass.
    const int year = trimmed.toInt(&ok);
    if (!ok) {
        return QStringLiteral("Podaj liczbę");
    }
    if (year < 1950 || year > 2100) {
        return QStringLiteral("Nieprawidłowy rok");
    }
    return std::nullopt;
}

// ---- Vehicle ----

VehicleFormDialog::VehicleFormDialog(services::AppServices& services, QWidget* parent)
    : QWidget(parent), services_(services)
{
    setObjectName(QStringLiteral("vehicleFormDialog"));
    QVBoxLayout* column = formColumn(this, QStringLiteral("Nowy pojazd zastępczy"));

    plateHolder_ = new QWidget(this);
    preview_ = new QStackedLayout(plateHolder_);
    // The empty plate stays at index 0 for the dialog's whole life; index 1 is the badge, there
    // only while a number is typed.
    preview_->addWidget(new EmptyPlate);
    column->addWidget(plateHolder_, 0, Qt::AlignLeft);

    registration_ = new FormField(QStringLiteral("Numer rejestracyjny *"),
                                  QStringLiteral("registrationField"), 20, this);
    // A hint to input methods such as on-screen keyboards. It does not change or refuse what a
    // hardware keyboard types, so the text may still hold small letters.
    registration_->edit()->setInputMethodHints(Qt::ImhUppercaseOnly);
    column->addWidget(registration_);
    auto* names = new QHBoxLayout;
    names->setSpacing(12);
    make_ = new FormField(QStringLiteral("Marka"), QStringLiteral("makeField"), 0, this);
    model_ = new FormField(QStringLiteral("Model"), QStringLiteral("modelField"), 0, this);
    names->addWidget(make_, 1);
    names->addWidget(model_, 1);
    column->addLayout(names);
    auto* numbers = new QHBoxLayout;
    numbers->setSpacing(12);
    vin_ = new FormField(QStringLiteral("VIN"), QStringLiteral("vinField"), 0, this);
    vin_->edit()->setInputMethodHints(Qt::ImhUppercaseOnly);
    year_ = new FormField(QStringLiteral("Rok prod."), QStringLiteral("yearField"), 0, this);
    // Only a hint as well, so letters can get in and validate() has to check the year.
    year_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    numbers->addWidget(vin_, 2);
    numbers->addWidget(year_, 1);
    column->addLayout(numbers);
    // Enter walks from the number through make, model and VIN to the year and stops there; it does
    // not save.
    registration_->chainTo(make_);
    make_->chainTo(model_);
    model_->chainTo(vin_);
    vin_->chainTo(year_);

    error_ = errorBox(this);
    column->addWidget(error_);
    column->addSpacing(4);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    cancel_ = actionButton(QStringLiteral("Anuluj"), "text", QStringLiteral("cancelButton"), this);
    save_ =
        actionButton(QStringLiteral("Zapisz pojazd"), "filled", QStringLiteral("saveButton"), this);
    // Keeps the button from shrinking to the width of an empty text while the ring replaces its
    // label.
    save_->setMinimumWidth(130);
    actions->addWidget(cancel_);
    actions->addWidget(save_);
    column->addLayout(actions);
    connect(cancel_, &QPushButton::clicked, this, [this] { views::popNoResult(this); });
    connect(save_, &QPushButton::clicked, this, [this] { views::spawn(this, save()); });
    connect(registration_->edit(), &QLineEdit::textChanged, this, [this] { updatePreview(); });
    // Giving the dialog the focus puts the cursor in the registration number.
    setFocusProxy(registration_->edit());
}

// Runs on each change of the number and builds a new badge instead of updating the old one. Typing
// "WA 1" leaves the empty plate and one badge, with index 1 shown; clearing the field leaves the
// empty plate alone.
void VehicleFormDialog::updatePreview()
{
    const QString number = store::trimmed(registration_->text());
    // Removes all but index 0. removeWidget() only takes the badge out of the layout, so it has to
    // be deleted separately.
    while (preview_->count() > 1) {
        QWidget* old = preview_->widget(1);
        preview_->removeWidget(old);
        old->deleteLater();
    }
    if (number.isEmpty()) {
        preview_->setCurrentIndex(0);
        return;
    }
    auto* plate = new views::RegistrationPlateBadge(number);
    plate->setObjectName(QStringLiteral("platePreview"));
    preview_->addWidget(plate);
    preview_->setCurrentIndex(1);
}

// Both rules run before the result is formed, so an empty number and the year 1900 are marked in
// one go, and a field that is now right loses its old message. Make, model and VIN are not checked
// here.
bool VehicleFormDialog::validate()
{
    const bool noNumber = store::trimmed(registration_->text()).isEmpty();
    registration_->setProblem(noNumber ? std::optional(QStringLiteral("Podaj numer rejestracyjny"))
                                       : std::nullopt);
    const std::optional<QString> yearProblem = productionYearProblem(year_->text());
    year_->setProblem(yearProblem);
    return !noNumber && !yearProblem;
}

// The text fields stay editable while saving, but later typing does not reach the request already
// made. The label repeats the constructor's text, so change the two together.
void VehicleFormDialog::setSaving(bool saving)
{
    saving_ = saving;
    cancel_->setEnabled(!saving);
    save_->setEnabled(!saving);
    showSaving(save_, QStringLiteral("Zapisz pojazd"), saving);
}

// An empty text hides the box; save() uses this to drop the last failure before a new try.
void VehicleFormDialog::setError(const QString& text)
{
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
}

QCoro::Task<void> VehicleFormDialog::save()
{
    QPointer<VehicleFormDialog> self(this);
    // The flag is tested first, so a call during a save neither checks the fields again nor
    // creates a second vehicle.
    if (saving_ || !validate()) {
        co_return;
    }
    setSaving(true);
    setError({});
    const QString yearText = store::trimmed(year_->text());
    // Needs no check of the conversion, since validate() has just accepted the same text: "2015"
    // becomes 2015 and a blank becomes no year, not 0.
    const std::optional<qint64> year =
        yearText.isEmpty() ? std::nullopt : std::optional<qint64>(yearText.toLongLong());
    // The outcome is kept in locals of the coroutine and acted on after the wait, because both
    // ways of ending touch the dialog, which may be gone by then.
    std::optional<store::Vehicle> created;
    QString failure;
    try {
        // The texts go to the service as typed; validate() trimmed only its own copies.
        store::Vehicle vehicle = co_await services_.vehicles.create(
            registration_->text(), make_->text(), model_->text(), vin_->text(), year);
        created = std::move(vehicle);
    } catch (...) {
        failure = failureOf(QStringLiteral("Nie udało się zapisać pojazdu. Szczegóły: "));
    }
    // With the dialog gone, a vehicle already created is not undone; it is just not reported here.
    if (!self) {
        co_return;
    }
    if (created) {
        // The buttons are left locked, so no second save can start while the dialog is being
        // closed.
        views::popWith(this, *created);
        co_return;
    }
    setSaving(false);
    setError(failure);
}

// The widget given as from serves only to find the navigator. Without one no dialog is built, and
// the caller gets the same empty result as after "Anuluj".
QCoro::Task<std::optional<store::Vehicle>> VehicleFormDialog::show(QWidget* from,
                                                                   services::AppServices& services)
{
    views::Navigator* navigator = views::Navigator::of(from);
    if (!navigator) {
        co_return std::nullopt;
    }
    auto* dialog = new VehicleFormDialog(services);
    std::optional<store::Vehicle> result = co_await navigator->showDialog<store::Vehicle>(dialog);
    co_return result;
}

// ---- Client ----

ClientFormDialog::ClientFormDialog(services::AppServices& services, QWidget* parent)
    : QWidget(parent), services_(services)
{
    setObjectName(QStringLiteral("clientFormDialog"));
    QVBoxLayout* column = formColumn(this, QStringLiteral("Nowy klient"));
    avatarHolder_ = new QWidget(this);
    auto* avatarLayout = new QVBoxLayout(avatarHolder_);
    avatarLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(avatarHolder_, 0, Qt::AlignLeft);

    // The only field of this form that must be filled; its rule is checked in save().
    name_ =
        new FormField(QStringLiteral("Imię i nazwisko *"), QStringLiteral("nameField"), 120, this);
    column->addWidget(name_);
    auto* contact = new QHBoxLayout;
    contact->setSpacing(12);
    // Capped at the table's bounds (phone 40) and the repository's (300).
    phone_ = new FormField(QStringLiteral("Telefon"), QStringLiteral("phoneField"), 40, this);
    email_ = new FormField(QStringLiteral("E-mail"), QStringLiteral("emailField"), 300, this);
    contact->addWidget(phone_, 1);
    contact->addWidget(email_, 1);
    column->addLayout(contact);
    document_ = new FormField(QStringLiteral("Numer dokumentu (dowód / prawo jazdy)"),
                              QStringLiteral("documentField"), 300, this);
    column->addWidget(document_);
    QLabel* notesCaption =
        views::theme::makeLabel(QStringLiteral("Uwagi"), TextRole::bodySmall, this);
    views::theme::setTone(notesCaption, "muted");
    column->addWidget(notesCaption);
    notes_ = new QPlainTextEdit(this);
    notes_->setObjectName(QStringLiteral("notesField"));
    // Two lines of text plus 18 pixels: with a line spacing of 17 the box is 52 high. Longer notes
    // scroll.
    notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 2 + 18);
    // Without this, Tab would type a tab character and keep the keyboard focus in the notes.
    notes_->setTabChangesFocus(true);
    column->addWidget(notes_);
    name_->chainTo(phone_);
    phone_->chainTo(email_);
    email_->chainTo(document_);
    // The notes are no FormField, so the last link of the Enter chain is made by hand. In the
    // notes Enter starts a new line.
    connect(document_->edit(), &QLineEdit::returnPressed, notes_, [this] { notes_->setFocus(); });

    error_ = errorBox(this);
    column->addWidget(error_);
    column->addSpacing(4);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    cancel_ = actionButton(QStringLiteral("Anuluj"), "text", QStringLiteral("cancelButton"), this);
    save_ = actionButton(QStringLiteral("Zapisz klienta"), "filled", QStringLiteral("saveButton"),
                         this);
    save_->setMinimumWidth(130);
    actions->addWidget(cancel_);
    actions->addWidget(save_);
    column->addLayout(actions);
    connect(cancel_, &QPushButton::clicked, this, [this] { views::popNoResult(this); });
    connect(save_, &QPushButton::clicked, this, [this] { views::spawn(this, save()); });
    connect(name_->edit(), &QLineEdit::textChanged, this, [this] { updateAvatar(); });
    // The holder's layout is still empty and textChanged has not fired, so the first avatar is
    // made here, for an empty name.
    updateAvatar();
    setFocusProxy(name_->edit());
}

// Replaces the avatar on each change of the name. The name is passed untrimmed, and an empty one
// still gets an avatar, unlike the vehicle's plate.
void ClientFormDialog::updateAvatar()
{
    QLayout* layout = avatarHolder_->layout();
    // takeAt() hands the layout item to the caller, and deleting the item does not delete its
    // widget, so each is disposed of on its own. widget() is not null here because only widgets
    // are added to this layout.
    while (QLayoutItem* item = layout->takeAt(0)) {
        item->widget()->deleteLater();
        delete item;
    }
    auto* avatar = new views::InitialsAvatar(name_->text(), 48);
    avatar->setObjectName(QStringLiteral("avatarPreview"));
    layout->addWidget(avatar);
}

void ClientFormDialog::setSaving(bool saving)
{
    saving_ = saving;
    cancel_->setEnabled(!saving);
    save_->setEnabled(!saving);
    showSaving(save_, QStringLiteral("Zapisz klienta"), saving);
}

void ClientFormDialog::setError(const QString& text)
{
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
}

// Same course as the vehicle's save(), with one rule checked here, the name; the other texts go to
// the service unchecked.
QCoro::Task<void> ClientFormDialog::save()
{
    QPointer<ClientFormDialog> self(this);
    if (saving_) {
        co_return;
    }
    // A name of spaces only counts as missing. The line after it also clears the message of an
    // earlier try once a name is there.
    const bool noName = store::trimmed(name_->text()).isEmpty();
    name_->setProblem(noName ? std::optional(QStringLiteral("Podaj imię i nazwisko klienta"))
                             : std::nullopt);
    if (noName) {
        co_return;
    }
    setSaving(true);
    setError({});
    std::optional<store::Client> created;
    QString failure;
    try {
        store::Client client =
            co_await services_.clients.create(name_->text(), phone_->text(), email_->text(),
                                              document_->text(), notes_->toPlainText());
        created = std::move(client);
    } catch (...) {
        // Has to stay inside the handler, as failureOf() raises the current exception again to
        // sort it.
        failure = failureOf(QStringLiteral("Nie udało się zapisać klienta. Szczegóły: "));
    }
    // Tested before any member is used, as the dialog may have been destroyed during the wait.
    if (!self) {
        co_return;
    }
    if (created) {
        views::popWith(this, *created);
        co_return;
    }
    // Unlocks the buttons and brings the label back, so the user can correct the texts and save
    // again.
    setSaving(false);
    setError(failure);
}

QCoro::Task<std::optional<store::Client>> ClientFormDialog::show(QWidget* from,
                                                                 services::AppServices& services)
{
    views::Navigator* navigator = views::Navigator::of(from);
    if (!navigator) {
        co_return std::nullopt;
    }
    // Made without a parent and handed to the navigator, which shows it; the wait ends when the
    // dialog pops itself.
    auto* dialog = new ClientFormDialog(services);
    std::optional<store::Client> result = co_await navigator->showDialog<store::Client>(dialog);
    co_return result;
}

}  // namespace welmora::fleet
