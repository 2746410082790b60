/*
 * Collects the data of a new vehicle and creates it through the vehicle repository. Each change of
 * the registration text replaces the plate preview above the fields. save() checks the input,
 * copies it into a creation function and gives that to FormActions, which also keeps the saving
 * state and was handed the form's error box. show() wraps the whole in a navigator dialog and
 * returns the created vehicle, or nothing if there is none.
 */
#include "fleet/ui/VehicleFormDialog.h"

#include "fleet/core/EntityFormRules.h"
#include "fleet/ui/FormActions.h"
#include "fleet/ui/FormErrorBox.h"
#include "fleet/ui/FormField.h"
#include "fleet/ui/FormScrollArea.h"
#include "services/AppServices.h"
#include "store/records/Domain.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/RegistrationPlateBadge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <array>
#include <functional>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::theme::TextRole;

namespace {

// The empty plate shown while no number is typed.
class EmptyPlate : public QWidget {
public:
    EmptyPlate()
    {
        setObjectName(QStringLiteral("emptyPlate"));
        setFixedSize(180, 34);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(c::outlineBorder, 1, Qt::DashLine);
        p.setPen(pen);
        p.setBrush(c::surface);
        // The inset of half a pixel keeps the dashed 1 px outline from being cut at the widget's
        // edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.setPen(c::textMuted);
        p.setFont(views::theme::fontPx(10.5, QFont::Bold, 0.8));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("NUMER REJESTRACYJNY"));
    }
};

}  // namespace

VehicleFormDialog::VehicleFormDialog(services::AppServices& services, QWidget* parent)
    : QWidget(parent), services_(services)
{
    setObjectName(QStringLiteral("vehicleFormDialog"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(16);
    QLabel* title =
        views::theme::makeLabel(QStringLiteral("Nowy pojazd zastępczy"), TextRole::dialogTitle);
    outer->addWidget(title);

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    plateRow_ = new QHBoxLayout;
    layout->addLayout(plateRow_);

    registration_ = new FormField(QStringLiteral("Numer rejestracyjny *"),
                                  QStringLiteral("vehicleRegistration"), kRegistrationMaxLength);
    registration_->edit()->setInputMethodHints(Qt::ImhUppercaseOnly);
    layout->addWidget(registration_);
    auto* names = new QHBoxLayout;
    names->setSpacing(12);
    make_ = new FormField(QStringLiteral("Marka"), QStringLiteral("vehicleMake"));
    model_ = new FormField(QStringLiteral("Model"), QStringLiteral("vehicleModel"));
    names->addWidget(make_, 1, Qt::AlignTop);
    names->addWidget(model_, 1, Qt::AlignTop);
    layout->addLayout(names);
    auto* details = new QHBoxLayout;
    details->setSpacing(12);
    vin_ = new FormField(QStringLiteral("VIN"), QStringLiteral("vehicleVin"));
    vin_->edit()->setInputMethodHints(Qt::ImhUppercaseOnly);
    year_ = new FormField(QStringLiteral("Rok prod."), QStringLiteral("vehicleYear"));
    year_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    details->addWidget(vin_, 2, Qt::AlignTop);
    details->addWidget(year_, 1, Qt::AlignTop);
    layout->addLayout(details);
    // The error box has to exist before FormActions, which takes the pointer in its constructor;
    // errorText() reads the same box.
    error_ = new FormErrorBox(QStringLiteral("vehicleFormError"));
    layout->addWidget(error_);

    auto* scroll = new FormScrollArea(column, kWidth);
    outer->addWidget(scroll, 1);

    actions_ =
        new FormActions(QStringLiteral("Zapisz pojazd"), QStringLiteral("vehicleForm"),
                        QStringLiteral("Nie udało się zapisać pojazdu. Szczegóły: "), error_);
    outer->addWidget(actions_);

    // The keyboard's action moves on through the fields; the year has none.
    const std::array<FormField*, 4> chain{registration_, make_, model_, vin_};
    for (size_t i = 0; i < chain.size(); ++i) {
        // Return leads from the registration through make, model and VIN to the year: for i = 0
        // the next field is chain[1], and for i = 3 there is no chain[4], so year_ follows.
        FormField* next = i + 1 < chain.size() ? chain[i + 1] : year_;
        // The target edit is the connection's context, so the connection goes when that edit does.
        // With the tab reason a QLineEdit selects its text, just as when the user tabs into it.
        connect(chain[i]->edit(), &QLineEdit::returnPressed, next->edit(),
                [next] { next->edit()->setFocus(Qt::TabFocusReason); });
    }
    connect(registration_->edit(), &QLineEdit::textChanged, this, [this] { updatePlate(); });
    connect(actions_, &FormActions::saveClicked, this, &VehicleFormDialog::save);
    // No text has changed yet, so the first, empty plate has to be put in by hand.
    updatePlate();
    registration_->edit()->setFocus(Qt::OtherFocusReason);
    // Focus given to the dialog as a whole goes on to the registration field.
    setFocusProxy(registration_->edit());
}

QString VehicleFormDialog::errorText() const
{
    return error_->error();
}

void VehicleFormDialog::updatePlate()
{
    // The text is trimmed first, so a number of nothing but spaces still shows the empty plate.
    const QString number = store::trimmed(registration_->text());
    // Deleting the widget also takes it out of plateRow_, so the row holds one plate at a time.
    delete plate_;
    if (number.isEmpty()) {
        plate_ = new EmptyPlate;
    } else {
        plate_ = new views::RegistrationPlateBadge(number);
        plate_->setObjectName(QStringLiteral("platePreview"));
    }
    plateRow_->addWidget(plate_, 0, Qt::AlignLeft);
}

bool VehicleFormDialog::isSaving() const
{
    return actions_->isSaving();
}

void VehicleFormDialog::save()
{
    // A second click while a save is running would otherwise start another creation of the same
    // vehicle.
    if (actions_->isSaving()) {
        return;
    }
    // Both fields are checked before the return, so the user sees both problems at once. Setting
    // an empty problem also clears the one left by an earlier try.
    registration_->setProblem(registrationProblem(registration_->text()));
    year_->setProblem(productionYearProblem(year_->text()));
    if (!registration_->problem().isEmpty() || !year_->problem().isEmpty()) {
        return;
    }
    store::VehicleRepository& vehicles = services_.vehicles;
    // The field texts are copied at this moment, so typing during the save does not change what is
    // created. The function holds the repository and not the dialog, and so reads none of the
    // form's widgets when it runs. The year is converted only here, after productionYearProblem()
    // has accepted its text.
    std::function<QCoro::Task<store::Vehicle>()> create =
        [&vehicles, registration = registration_->text(), make = make_->text(),
         model = model_->text(), vin = vin_->text(), year = productionYearOf(year_->text())] {
            return vehicles.create(registration, make, model, vin, year);
        };
    views::spawn(this, actions_->save(std::move(create)));
}

QCoro::Task<std::optional<store::Vehicle>> VehicleFormDialog::show(QWidget* from,
                                                                   services::AppServices& services)
{
    // A null `from` is allowed and is treated like a widget without a navigator: the result is
    // empty and no dialog is made.
    views::Navigator* navigator = from ? views::Navigator::of(from) : nullptr;
    if (!navigator) {
        co_return std::nullopt;
    }
    auto* dialog = new VehicleFormDialog(services);
    std::optional<store::Vehicle> created = co_await navigator->showDialog<store::Vehicle>(dialog);
    co_return created;
}

}  // namespace welmora::fleet
