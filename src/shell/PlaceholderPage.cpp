/*
 * Stacks a page header over a stretch that takes the remaining height, and keeps the services by
 * reference, so they must outlive the page.
 */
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

}  // namespace welmora::shell
