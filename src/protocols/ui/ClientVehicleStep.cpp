#include "protocols/ui/ClientVehicleStep.h"

#include "protocols/core/ProtocolWizardState.h"
#include "protocols/ui/StepScrollPage.h"
#include "views/async/BindWatch.h"
#include "views/widgets/SectionTitle.h"

#include <QComboBox>

#include <QVBoxLayout>
#include <algorithm>

namespace welmora::protocols {

namespace {

// Fills `box` with "—" and one entry per record, keeping `chosenId` selected.
template <class R, class Label>
void fill(QComboBox* box, const std::vector<R>& records, const QString& chosenId, Label label)
{
    box->blockSignals(true);
    box->clear();
    box->addItem(QStringLiteral("—"), QString());
    for (const R& record : records) {
        box->addItem(label(record), record.id());
    }
    box->setCurrentIndex(std::max(0, box->findData(chosenId)));
    box->blockSignals(false);
}

}  // namespace

// A plain pair of lists until the searchable pickers are built.
ClientVehicleStep::ClientVehicleStep(const WizardStepContext& context, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("clientVehicleStep"));
    ProtocolWizardState& state = context.state;
    QVBoxLayout* column = makeStepScrollPage(this);
    auto* clients = new QComboBox;
    clients->setObjectName(QStringLiteral("clientPicker"));
    auto* vehicles = new QComboBox;
    vehicles->setObjectName(QStringLiteral("vehiclePicker"));
    column->addWidget(new views::SectionTitle(QStringLiteral("Komu wydajesz pojazd")));
    column->addWidget(clients);
    column->addSpacing(12);
    column->addWidget(new views::SectionTitle(QStringLiteral("Który pojazd")));
    column->addWidget(vehicles);
    clients->setEnabled(!state.partiesLocked());
    vehicles->setEnabled(!state.partiesLocked());

    if (context.streams.clients) {
        views::bindWatch<std::vector<store::Client>>(
            this, context.streams.clients,
            views::WatchHandlers<std::vector<store::Client>>{
                [clients, &state](const std::vector<store::Client>& list) {
                    fill(clients, list, state.client() ? state.client()->id() : QString(),
                         [](const store::Client& c) { return c.fullName(); });
                },
                {}});
    }
    if (context.streams.vehicles) {
        views::bindWatch<std::vector<store::Vehicle>>(
            this, context.streams.vehicles,
            views::WatchHandlers<std::vector<store::Vehicle>>{
                [vehicles, &state](const std::vector<store::Vehicle>& list) {
                    fill(vehicles, list, state.vehicle() ? state.vehicle()->id() : QString(),
                         [](const store::Vehicle& v) { return v.registrationNumber(); });
                },
                {}});
    }
    auto* clientWatch = context.streams.clients;
    auto* vehicleWatch = context.streams.vehicles;
    connect(clients, &QComboBox::activated, this, [clients, clientWatch, &state](int index) {
        const QString id = clients->itemData(index).toString();
        std::optional<store::Client> chosen;
        if (clientWatch && clientWatch->hasData()) {
            for (const store::Client& c : clientWatch->value()) {
                if (c.id() == id) {
                    chosen = c;
                }
            }
        }
        state.chooseClient(chosen);
    });
    connect(vehicles, &QComboBox::activated, this, [vehicles, vehicleWatch, &state](int index) {
        const QString id = vehicles->itemData(index).toString();
        std::optional<store::Vehicle> chosen;
        if (vehicleWatch && vehicleWatch->hasData()) {
            for (const store::Vehicle& v : vehicleWatch->value()) {
                if (v.id() == id) {
                    chosen = v;
                }
            }
        }
        state.chooseVehicle(chosen);
    });
}

}  // namespace welmora::protocols
