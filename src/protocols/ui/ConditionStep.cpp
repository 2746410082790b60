#include "protocols/ui/ConditionStep.h"

#include "protocols/core/ProtocolWizardState.h"
#include "protocols/ui/StepScrollPage.h"
#include "views/widgets/SectionTitle.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace welmora::protocols {

namespace {

using Setter = void (ProtocolWizardState::*)(const QString&);

QLineEdit* boundField(ProtocolWizardState& state, const QString& name, const QString& text,
                      Setter setter, QWidget* owner)
{
    auto* field = new QLineEdit(text);
    field->setObjectName(name);
    QObject::connect(field, &QLineEdit::textEdited, owner,
                     [&state, setter](const QString& typed) { (state.*setter)(typed); });
    return field;
}

}  // namespace

// The four texts of the step as plain fields until the full step is built.
ConditionStep::ConditionStep(const WizardStepContext& context, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("conditionStep"));
    ProtocolWizardState& s = context.state;
    QVBoxLayout* column = makeStepScrollPage(this);
    column->addWidget(new views::SectionTitle(s.isReturn() ? QStringLiteral("Stan przy zwrocie")
                                                           : QStringLiteral("Stan przy wydaniu")));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Przebieg (km)"),
                 boundField(s, QStringLiteral("mileageField"), s.mileageText(),
                            &ProtocolWizardState::setMileageText, this));
    form->addRow(QStringLiteral("Paliwo"), boundField(s, QStringLiteral("fuelField"), s.fuelText(),
                                                      &ProtocolWizardState::setFuelText, this));
    form->addRow(QStringLiteral("Wyposażenie"),
                 boundField(s, QStringLiteral("equipmentField"), s.equipmentText(),
                            &ProtocolWizardState::setEquipmentText, this));
    form->addRow(QStringLiteral("Uwagi"),
                 boundField(s, QStringLiteral("damageNotesField"), s.damageNotesText(),
                            &ProtocolWizardState::setDamageNotesText, this));
    column->addLayout(form);
}

}  // namespace welmora::protocols
