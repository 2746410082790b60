#include "shell/PlaceholderPage.h"

#include "services/AppServices.h"
#include "views/widgets/PageHeader.h"

#include <QVBoxLayout>

namespace welmora::shell {

PlaceholderPage::PlaceholderPage(services::AppServices& services, const QString& title,
                                 const QString& subtitle, QWidget* parent)
    : QWidget(parent), services_(services)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new views::PageHeader(title, subtitle, {}, this));
    column->addStretch(1);
}

ProtocolsPlaceholderPage::ProtocolsPlaceholderPage(services::AppServices& services,
                                                   const QString& title, const QString& subtitle,
                                                   QWidget* parent)
    : PlaceholderPage(services, title, subtitle, parent)
{
    services.protocolsFilterRequest.listen(this, [this] { onFilterRequest(); });
}

void ProtocolsPlaceholderPage::onFilterRequest()
{
    const std::optional<store::ProtocolsFilter> request = services().protocolsFilterRequest.value();
    if (!request) {
        return;
    }
    services().protocolsFilterRequest.set(std::nullopt);
    filter_ = *request;
}

}  // namespace welmora::shell
