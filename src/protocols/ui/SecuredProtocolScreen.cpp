#include "protocols/ui/SecuredProtocolScreen.h"

#include "views/navigation/Navigator.h"
#include "views/theme/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace welmora::protocols {

// A short confirmation until the full screen with its sections is built.
SecuredProtocolScreen::SecuredProtocolScreen(services::AppServices& services,
                                             store::Protocol protocol, QWidget* parent)
    : QWidget(parent), protocol_(std::move(protocol))
{
    (void)services;
    setObjectName(QStringLiteral("securedProtocolScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(12);
    layout->addWidget(views::theme::makeLabel(QStringLiteral("Protokół zamknięty"),
                                              views::theme::TextRole::headlineSmall));
    QLabel* number =
        views::theme::makeLabel(protocol_.documentNumber(), views::theme::TextRole::bodyLarge);
    number->setObjectName(QStringLiteral("securedDocumentNumber"));
    layout->addWidget(number);
    auto* back = new QPushButton(QStringLiteral("Wróć"));
    back->setObjectName(QStringLiteral("securedBack"));
    views::theme::setVariant(back, "outlined");
    layout->addWidget(back, 0, Qt::AlignLeft);
    layout->addStretch(1);
    connect(back, &QPushButton::clicked, this, [this] { views::popWith(this, true); });
}

}  // namespace welmora::protocols
