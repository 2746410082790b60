/*
 * Builds the small label, tile and error-card widgets that the dashboard's panels share. The
 * functions keep no state of their own.
 */
#include "shell/dashboard/DashboardWidgets.h"

#include "shell/dashboard/TapArea.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/SurfaceCard.h"

#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace welmora::shell {

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setPlainLabelColour(label, colour);
    return label;
}

void setPlainLabelColour(QLabel* label, const QColor& colour)
{
    // The sheet set last is the record of the current colour, so a repeated colour returns before
    // the label is restyled. name() yields #rrggbb, without alpha.
    const QString sheet = QStringLiteral("color: %1;").arg(colour.name());
    if (label->styleSheet() == sheet) {
        return;
    }
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setStyleSheet(sheet);
}

QWidget* tileFrame(QWidget* content, std::function<void()> onTap, QWidget* parent)
{
    // The test reads onTap before the move, which happens just in the branch that has an action;
    // an empty function gives a plain widget.
    QWidget* frame = onTap ? static_cast<QWidget*>(new TapArea(std::move(onTap), 6, {}, parent))
                           : new QWidget(parent);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return frame;
}

QWidget* panelError(const QString& message, const QString& details, int padding)
{
    auto* card = new views::SurfaceCard(nullptr, padding);
    card->setObjectName(QStringLiteral("panelError"));
    card->body()->addWidget(new views::ErrorPanel(message, details));
    return card;
}

}  // namespace welmora::shell
