#include "protocols/ui/PhotoStep.h"

#include "protocols/ui/StepScrollPage.h"
#include "views/widgets/SectionTitle.h"

#include <QVBoxLayout>

namespace welmora::protocols {

PhotoStep::PhotoStep(const WizardStepContext& context, QWidget* parent) : QWidget(parent)
{
    (void)context;
    setObjectName(QStringLiteral("photoStep"));
    QVBoxLayout* column = makeStepScrollPage(this);
    column->addWidget(new views::SectionTitle(QStringLiteral("Zdjęcia")));
    column->addWidget(makeStepNote(QStringLiteral("Zdjęcia pojazdu"),
                                   QStringLiteral("Dodawanie zdjęć pojawi się w tym kroku.")));
}

}  // namespace welmora::protocols
