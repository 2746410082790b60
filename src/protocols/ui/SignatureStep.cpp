#include "protocols/ui/SignatureStep.h"

#include "protocols/ui/StepScrollPage.h"
#include "views/widgets/SectionTitle.h"

#include <QVBoxLayout>

namespace welmora::protocols {

SignatureStep::SignatureStep(const WizardStepContext& context, QWidget* parent) : QWidget(parent)
{
    (void)context;
    setObjectName(QStringLiteral("signatureStep"));
    QVBoxLayout* column = makeStepScrollPage(this, 820);
    column->addWidget(new views::SectionTitle(QStringLiteral("Podpis klienta")));
    column->addWidget(makeStepNote(
        QStringLiteral("Podpis i zamknięcie"),
        QStringLiteral("Podpis klienta i zamknięcie protokołu pojawią się w tym kroku.")));
}

}  // namespace welmora::protocols
