/*
 * Lets the user choose a client and a vehicle and keeps both in the shared wizard state. The
 * pickers' signals lead to a change of that state, and its changed signal has both pickers filled
 * again from the state and the watched lists, so the pickers hold no choice of their own that
 * counts. Choices go through report(), which also moves the focus on to what is still missing.
 * Creating a record, or taking a vehicle that is not available, runs as a coroutine around a
 * dialog and reports its result in the same way.
 */
#include "protocols/ui/ClientVehicleStep.h"

#include "protocols/core/PartyRules.h"
#include "protocols/core/ProtocolWizardState.h"
#include "protocols/core/VehicleStatusBoard.h"
#include "protocols/ui/SearchablePicker.h"
#include "protocols/ui/StepScrollPage.h"
#include "services/AppServices.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/SectionTitle.h"
#include "views/widgets/TabOrder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace welmora::protocols {

namespace c = views::theme::colors;
using views::icons::Glyph;

namespace {

PickerItem clientItem(const store::Client& client)
{
    return {client.id(), client.fullName(), joinParts(clientParts(client)), {}, {}};
}

// The status is written into the item when it is built, so a change of status shows only once the
// items are built again.
PickerItem vehicleItem(const store::Vehicle& vehicle,
                       std::optional<store::VehicleFleetStatus> status)
{
    const QStringList parts = vehicleParts(vehicle, status);
    return {vehicle.id(), vehicle.registrationNumber(), joinParts(parts),
            vehicle.registrationNumber(), parts};
}

// Gives a copy, which stays valid when the list is replaced. A missing watch, a list without data
// and an unknown id all give nullopt.
template <class R>
std::optional<R> findById(const store::Watch<std::vector<R>>* watch, const QString& id)
{
    if (watch && watch->hasData()) {
        for (const R& record : watch->value()) {
            if (record.id() == id) {
                return record;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

ClientVehicleStep::ClientVehicleStep(const WizardStepContext& context, QWidget* parent)
    : QWidget(parent), context_(context)
{
    setObjectName(QStringLiteral("clientVehicleStep"));
    QVBoxLayout* column = makeStepScrollPage(this);
    column->addWidget(new views::SectionTitle(QStringLiteral("Komu wydajesz pojazd")));
    clients_ = new SearchablePicker({Glyph::person, QStringLiteral("Wybierz klienta"),
                                     QStringLiteral("Wyszukaj klienta lub dodaj nowego."),
                                     QStringLiteral("Nie masz jeszcze żadnych klientów w bazie."),
                                     QStringLiteral("Nowy klient"), QStringLiteral("client")});
    column->addWidget(clients_);
    column->addSpacing(16);
    column->addWidget(new views::SectionTitle(QStringLiteral("Który pojazd")));
    vehicles_ = new SearchablePicker({Glyph::vehicles, QStringLiteral("Wybierz pojazd zastępczy"),
                                      QStringLiteral("Wyszukaj po numerze rejestracyjnym."),
                                      QStringLiteral("Nie masz jeszcze żadnych pojazdów w bazie."),
                                      QStringLiteral("Nowy pojazd"), QStringLiteral("vehicle")});
    column->addWidget(vehicles_);

    ProtocolWizardState& state = context_.state;
    connect(clients_, &SearchablePicker::chosen, this, [this](const QString& id) {
        // An id that is not in the list gives nullopt here, the same value that `cleared` passes,
        // so it leaves no client chosen.
        report([&] { context_.state.chooseClient(findById(context_.streams.clients, id)); });
    });
    connect(clients_, &SearchablePicker::cleared, this,
            [this] { report([this] { context_.state.chooseClient(std::nullopt); }); });
    connect(clients_, &SearchablePicker::createRequested, this,
            [this] { views::spawn(this, createClient()); });
    connect(vehicles_, &SearchablePicker::chosen, this, &ClientVehicleStep::chooseVehicle);
    connect(vehicles_, &SearchablePicker::cleared, this,
            [this] { report([this] { context_.state.chooseVehicle(std::nullopt); }); });
    connect(vehicles_, &SearchablePicker::createRequested, this,
            [this] { views::spawn(this, createVehicle()); });
    // Both pickers are redrawn whichever part changed, as the state also says whether the parties
    // are locked.
    connect(&state, &ProtocolWizardState::changed, this, [this] {
        showClients();
        showVehicles();
    });
    // A list that arrives while the step holds the focus gives it on.
    if (context_.streams.clients) {
        context_.streams.clients->listen(this, [this](const auto&) {
            showClients();
            if (views::focusIsFree(this)) {
                focusEntry();
            }
        });
    }
    if (context_.streams.vehicles) {
        context_.streams.vehicles->listen(this, [this](const auto&) {
            showVehicles();
            if (views::focusIsFree(this)) {
                focusEntry();
            }
        });
    }
    // The vehicle items carry the status in their text, so new statuses mean building the list
    // again.
    if (context_.streams.statuses) {
        connect(context_.streams.statuses, &VehicleStatusBoard::changed, this,
                &ClientVehicleStep::showVehicles);
    }
    // The first drawing does not wait for a signal; without a list the pickers start out as
    // loading.
    showClients();
    showVehicles();
}

// Goes to the first thing still missing: the client, then the vehicle. With both chosen, focusNext
// may take the focus elsewhere, and its true ends the matter here. If it is absent or returns
// false, the step takes the focus itself.
void ClientVehicleStep::focusEntry()
{
    QWidget* entry = nullptr;
    if (!context_.state.client()) {
        entry = clients_->entryControl();
    } else if (!context_.state.vehicle()) {
        entry = vehicles_->entryControl();
    } else if (context_.focusNext && context_.focusNext()) {
        return;
    }
    // While a list is still loading the step holds the focus itself.
    (entry && entry->isEnabled() ? entry : this)->setFocus(Qt::OtherFocusReason);
}

// Runs a change of the state at once and then moves the focus on, but only if the focus was in
// this step or nowhere. Choosing a client while no vehicle is set thus leads to the vehicle
// picker, and a user busy elsewhere is not interrupted.
void ClientVehicleStep::report(const std::function<void()>& change)
{
    // Asked before the change, because redrawing the pickers can move the focus.
    const bool here = views::hasFocusWithin(this) || views::focusIsFree(this);
    change();
    if (here) {
        focusEntry();
    }
}

// Swaps a picker for an error panel while its list has failed, and back once it has not. `panel`
// is a reference to the caller's member, so creating and removing the panel here is what the next
// call sees; null means none is up.
void ClientVehicleStep::showFailure(const store::WatchBase* watch, SearchablePicker* picker,
                                    QWidget*& panel, const QString& message, const QString& name)
{
    const bool failed = watch && watch->hasError();
    picker->setVisible(!failed);
    if (!failed) {
        if (panel) {
            // Deferred, since the call may come from within the panel's own reload callback.
            panel->deleteLater();
            panel = nullptr;
        }
        return;
    }
    // A panel already up is kept, so repeated redraws during one failure do not stack further
    // panels.
    if (!panel) {
        auto* error = new views::ErrorPanel(message, watch->errorText(), [this] {
            if (context_.streams.reload) {
                context_.streams.reload();
            }
        });
        error->setObjectName(name);
        auto* column = qobject_cast<QVBoxLayout*>(picker->parentWidget()->layout());
        const int at = column ? column->indexOf(picker) : -1;
        if (column && at >= 0) {
            // Right after the hidden picker, so the panel appears in its place: a picker at index
            // 1 puts it at 2.
            column->insertWidget(at + 1, error);
        }
        panel = error;
    }
}

// Rebuilds the client picker from the watch and the state. It runs on changes of either one and
// has to work in any state of the watch: missing or waiting counts as loading, and without data
// the list is empty.
void ClientVehicleStep::showClients()
{
    const auto* watch = context_.streams.clients;
    showFailure(watch, clients_, clientsError_,
                QStringLiteral("Nie udało się wczytać listy klientów."),
                QStringLiteral("clientsLoadError"));
    std::vector<PickerItem> items;
    if (watch && watch->hasData()) {
        for (const store::Client& client : watch->value()) {
            items.push_back(clientItem(client));
        }
    }
    const auto& chosen = context_.state.client();
    // The chosen client is passed apart from the list, so it can be shown even when the list has
    // not arrived or does not contain it.
    clients_->showItems(
        std::move(items), !watch || watch->status() == store::WatchBase::Status::Waiting,
        chosen ? std::optional(clientItem(*chosen)) : std::nullopt, context_.state.partiesLocked());
}

void ClientVehicleStep::showVehicles()
{
    const auto* watch = context_.streams.vehicles;
    showFailure(watch, vehicles_, vehiclesError_,
                QStringLiteral("Nie udało się wczytać listy pojazdów."),
                QStringLiteral("vehiclesLoadError"));
    const VehicleStatusBoard* statuses = context_.streams.statuses;
    // Without a status board the status is unknown, which chooseVehicle() treats differently from
    // unavailable.
    auto statusOf = [statuses](const QString& id) {
        return statuses ? statuses->statusOf(id) : std::nullopt;
    };
    std::vector<PickerItem> items;
    if (watch && watch->hasData()) {
        for (const store::Vehicle& vehicle : watch->value()) {
            items.push_back(vehicleItem(vehicle, statusOf(vehicle.id())));
        }
    }
    const auto& chosen = context_.state.vehicle();
    vehicles_->showItems(
        std::move(items), !watch || watch->status() == store::WatchBase::Status::Waiting,
        chosen ? std::optional(vehicleItem(*chosen, statusOf(chosen->id()))) : std::nullopt,
        context_.state.partiesLocked());
}

// Takes a vehicle straight away if its status is available or unknown, and asks first for any
// other status. Until that question is answered the state keeps its earlier choice. An id not in
// the list changes nothing.
void ClientVehicleStep::chooseVehicle(const QString& id)
{
    std::optional<store::Vehicle> vehicle = findById(context_.streams.vehicles, id);
    if (!vehicle) {
        return;
    }
    const std::optional<store::VehicleFleetStatus> status =
        context_.streams.statuses ? context_.streams.statuses->statusOf(id) : std::nullopt;
    if (!status || *status == store::VehicleFleetStatus::available) {
        report([&] { context_.state.chooseVehicle(vehicle); });
        return;
    }
    views::spawn(this, confirmVehicle(*vehicle, *status));
}

// Both parameters are taken by value, because the coroutine goes on after chooseVehicle() has
// returned and its locals are gone.
QCoro::Task<void> ClientVehicleStep::confirmVehicle(store::Vehicle vehicle,
                                                    store::VehicleFleetStatus status)
{
    QPointer<ClientVehicleStep> self(this);
    views::Navigator* navigator = views::Navigator::of(this);
    // With no navigator the question cannot be asked, so the vehicle is not chosen.
    if (!navigator) {
        co_return;
    }
    auto* dialog = new UnavailableVehicleDialog(vehicle.registrationNumber(), status);
    views::OverlayOptions options;
    options.width = 480;
    std::optional<bool> answer = co_await navigator->showDialog<bool>(dialog, options);
    // The step may have been destroyed while the dialog was open, and report() uses its members.
    if (!self) {
        co_return;
    }
    // A dialog closed without an answer counts as a no.
    if (answer.value_or(false)) {
        report([&] { context_.state.chooseVehicle(vehicle); });
    }
}

// Chooses the client that the dialog gives back. Without a result, the client chosen before stays.
QCoro::Task<void> ClientVehicleStep::createClient()
{
    QPointer<ClientVehicleStep> self(this);
    std::optional<store::Client> created =
        co_await context_.services.fleetEntrances().showNewClientDialog(this);
    if (!self) {
        co_return;
    }
    if (created) {
        report([&] { context_.state.chooseClient(created); });
    }
}

// The new vehicle is taken from the dialog's result and not looked up by id, as the watched list
// need not contain it yet.
QCoro::Task<void> ClientVehicleStep::createVehicle()
{
    QPointer<ClientVehicleStep> self(this);
    std::optional<store::Vehicle> created =
        co_await context_.services.fleetEntrances().showNewVehicleDialog(this);
    if (!self) {
        co_return;
    }
    if (created) {
        // A vehicle made just now is chosen without the availability question.
        report([&] { context_.state.chooseVehicle(created); });
    }
}

// Names the vehicle and its current status and asks whether to hand it over all the same. The
// answer is a bool, which has to match the type confirmVehicle() passes to showDialog.
UnavailableVehicleDialog::UnavailableVehicleDialog(const QString& registration,
                                                   store::VehicleFleetStatus status,
                                                   QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("unavailableVehicleDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* icon = new views::IconView(Glyph::warning, c::warning, 28, this);
    icon->setFilled(true);
    layout->addWidget(icon);
    QLabel* title = views::theme::makeLabel(QStringLiteral("Ten pojazd nie jest dziś dostępny"),
                                            views::theme::TextRole::dialogTitle);
    title->setWordWrap(true);
    layout->addWidget(title);
    QLabel* text = views::theme::makeLabel(
        registration + QStringLiteral(" ma obecnie status \"") + fleetStatusLabel(status) +
            QStringLiteral("\". Jeśli to pomyłka we wcześniejszym wpisie, popraw ją zamiast "
                           "wydawać to auto — w przeciwnym razie dwa protokoły będą twierdzić, "
                           "że to samo auto jest w dwóch miejscach naraz."),
        views::theme::TextRole::dialogBody);
    text->setObjectName(QStringLiteral("unavailableVehicleText"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* other = new QPushButton(QStringLiteral("Wybierz inny pojazd"));
    other->setObjectName(QStringLiteral("unavailableOther"));
    views::theme::setVariant(other, "text");
    auto* anyway = new QPushButton(QStringLiteral("Wydaj mimo to"));
    anyway->setObjectName(QStringLiteral("unavailableAnyway"));
    views::theme::setVariant(anyway, "filled");
    buttons->addWidget(other);
    buttons->addWidget(anyway);
    layout->addLayout(buttons);
    // False keeps the earlier choice and true takes the vehicle in spite of its status.
    connect(other, &QPushButton::clicked, this, [this] { views::popFalse(this); });
    connect(anyway, &QPushButton::clicked, this, [this] { views::popTrue(this); });
}

}  // namespace welmora::protocols
