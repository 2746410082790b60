/*
 * Builds a whole window in its constructor: an icon, a heading, the message and, when there are
 * details, a toggle that unfolds them. The widgets sit in one column inside a block of limited
 * width, which stretches keep in the middle of the window. After construction the only thing that
 * changes is the fold, driven by the toggle's signal. Widgets are parented to the window or the
 * block, so they go with it.
 */
#include "app/StartupErrorWindow.h"

#include "views/theme/Icons.h"
#include "views/theme/Theme.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace welmora::app {

namespace {
const QColor kErrorRed{0xF4, 0x43, 0x36};
}  // namespace

StartupErrorWindow::StartupErrorWindow(const QString& message, const QString& details,
                                       QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Welmora — błąd startu"));
    setObjectName(QStringLiteral("startupErrorWindow"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    auto* block = new QWidget(this);
    block->setMaximumWidth(560);
    block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* icon = new views::IconView(views::icons::Glyph::error, kErrorRed, 48, block);
    icon->setObjectName(QStringLiteral("startupErrorIcon"));
    column->addWidget(icon);
    column->addSpacing(16);

    auto* heading = views::theme::makeLabel(QStringLiteral("Nie można uruchomić programu"),
                                            views::theme::TextRole::headlineSmall, block);
    heading->setObjectName(QStringLiteral("startupErrorHeading"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    column->addSpacing(12);

    auto* text = views::theme::makeLabel(message, views::theme::TextRole::bodyMedium, block);
    text->setObjectName(QStringLiteral("startupErrorMessage"));
    text->setWordWrap(true);
    // Keyboard selection is allowed as well, so the reason can be copied without a mouse.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(text);
    // Without details neither the toggle nor an empty fold appears.
    if (!details.isEmpty()) {
        column->addSpacing(16);
        auto* toggle = new QToolButton(block);
        toggle->setObjectName(QStringLiteral("startupErrorDetailsToggle"));
        toggle->setText(QStringLiteral("Szczegóły techniczne"));
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setArrowType(Qt::RightArrow);
        toggle->setCheckable(true);
        toggle->setAutoRaise(true);
        column->addWidget(toggle, 0, Qt::AlignLeft);
        auto* detailsText = new QLabel(details, block);
        detailsText->setObjectName(QStringLiteral("startupErrorDetails"));
        // QLabel would otherwise guess the format, and technical text with angle brackets could be
        // taken for markup.
        detailsText->setTextFormat(Qt::PlainText);
        detailsText->setWordWrap(true);
        detailsText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        detailsText->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                             Qt::TextSelectableByKeyboard);
        // Starts hidden to match the unchecked toggle and its right arrow; the toggled signal does
        // not fire for the initial state.
        detailsText->setVisible(false);
        column->addSpacing(8);
        column->addWidget(detailsText);
        connect(toggle, &QToolButton::toggled, detailsText, [toggle, detailsText](bool shown) {
            toggle->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
            detailsText->setVisible(shown);
        });
    }

    // The block takes up to 560 of the width; what is left goes to both sides.
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    // The large factor gives the block nearly all the width until its maximum stops it. At 720
    // wide the margins leave 656, the block takes 560 and about 48 stays on each side.
    centred->addWidget(block, 1000);
    centred->addStretch(1);
    outer->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch(1);
    resize(720, 480);
}

}  // namespace welmora::app
