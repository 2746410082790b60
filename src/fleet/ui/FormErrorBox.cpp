/*
 * Shows or hides a form's error text on a painted rounded background. setError is the one place
 * that changes the state: it keeps the stored text, the label and the visibility in step.
 */
#include "fleet/ui/FormErrorBox.h"

#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::theme::TextRole;

FormErrorBox::FormErrorBox(const QString& objectName, QWidget* parent) : QWidget(parent)
{
    setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    text_ = views::theme::makeLabel({}, TextRole::bodyMedium);
    text_->setObjectName(objectName + QStringLiteral("Text"));
    views::theme::setTone(text_, "error");
    text_->setWordWrap(true);
    layout->addWidget(text_);
    // Hidden explicitly, so showing the parent does not reveal an empty box.
    hide();
}

void FormErrorBox::setError(const std::optional<QString>& error)
{
    error_ = error;
    text_->setText(error.value_or(QString()));
    // Visibility follows the optional, not the text: an empty string still shows the box, though
    // error() returns the same for both.
    setVisible(error.has_value());
}

QString FormErrorBox::error() const
{
    return error_.value_or(QString());
}

void FormErrorBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // Inset by half a pixel per side: a 200x40 widget gets a 199x39 shape starting at (0.5, 0.5).
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.fillPath(box, c::dangerContainer);
}

}  // namespace welmora::fleet
