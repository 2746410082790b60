/*
 * Builds ready-styled Qt buttons. The filled and the text button differ in one variant string and
 * go through a common helper, while the back arrow is made by itself and gets no click handler, so
 * its caller has to connect one.
 */
#include "fleet/ui/FleetButtons.h"

#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Accessibility.h"

#include <QPushButton>
#include <QToolButton>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::icons::Glyph;

namespace {

QPushButton* variantButton(const QString& text, const QString& objectName, const char* variant,
                           std::function<void()> onClick, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    views::theme::setVariant(button, variant);
    button->setCursor(Qt::PointingHandCursor);
    // The button is also the context of the connection, so onClick is destroyed together with it.
    // What onClick captures has to live as long as the button, and an empty function would throw
    // std::bad_function_call at the click.
    QObject::connect(button, &QPushButton::clicked, button, std::move(onClick));
    return button;
}

}  // namespace

QPushButton* filledButton(const QString& text, const QString& objectName,
                          std::function<void()> onClick, QWidget* parent)
{
    return variantButton(text, objectName, "filled", std::move(onClick), parent);
}

QPushButton* textButton(const QString& text, const QString& objectName,
                        std::function<void()> onClick, QWidget* parent)
{
    return variantButton(text, objectName, "text", std::move(onClick), parent);
}

QToolButton* backButton(QWidget* parent)
{
    auto* back = new QToolButton(parent);
    back->setObjectName(QStringLiteral("backButton"));
    views::setIconTip(back, QStringLiteral("Wstecz"));
    back->setIcon(views::icons::icon(Glyph::arrowLeft, c::text, 20));
    back->setIconSize(QSize(20, 20));
    views::theme::setVariant(back, "icon");
    back->setCursor(Qt::PointingHandCursor);
    return back;
}

}  // namespace welmora::fleet
