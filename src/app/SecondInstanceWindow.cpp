/*
 * Builds the small notice for a user whose program is already running: an icon beside the message,
 * with a close button below. The button and the Escape key both lead to QWidget::close, so there
 * is a single way out.
 */
#include "app/SecondInstanceWindow.h"

#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace welmora::app {

QString SecondInstanceWindow::message()
{
    return QStringLiteral(
        "Program Welmora jest już uruchomiony na tym komputerze dla tego użytkownika. "
        "Przejdź do jego okna, na przykład z paska zadań.");
}

SecondInstanceWindow::SecondInstanceWindow(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Welmora"));
    setObjectName(QStringLiteral("secondInstanceWindow"));
    // Closing only hides the window; whoever made it stays responsible for destroying it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    auto* icon =
        new views::IconView(views::icons::Glyph::info, views::theme::colors::accent, 32, this);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* text = views::theme::makeLabel(message(), views::theme::TextRole::bodyLarge, this);
    text->setObjectName(QStringLiteral("secondInstanceMessage"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    column->addLayout(row);

    auto* close = new QPushButton(QStringLiteral("Zamknij"), this);
    close->setObjectName(QStringLiteral("secondInstanceClose"));
    views::theme::setVariant(close, "filled");
    close->setDefault(true);
    close->setAutoDefault(true);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    column->addLayout(buttons);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    // Gives the wrapped text a definite line width: 440 less the two margins of 24, the icon's 32
    // and the spacing of 16 leaves 344 pixels.
    setFixedWidth(440);
    // A default button answers Enter from elsewhere in the window only in a QDialog. In this plain
    // widget the button needs the focus itself for Enter to press it.
    close->setFocus();
}

}  // namespace welmora::app
