#include "views/widgets/CopyButton.h"

#include "views/navigation/Snackbar.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Accessibility.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace welmora::views {

CopyButton::CopyButton(const QString& text, int iconSize, QWidget* parent)
    : QToolButton(parent), text_(text)
{
    setObjectName(QStringLiteral("copyButton"));
    theme::setVariant(this, "icon");
    setIcon(icons::icon(icons::Glyph::copy, theme::colors::textSecondary, iconSize));
    setIconSize(QSize(iconSize, iconSize));
    setIconTip(this, QStringLiteral("Kopiuj"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // No taller than a line of text, so that a row with a copy button keeps the rows' rhythm.
    // Its focus ring is 1 px, inside the same size.
    setStyleSheet(QStringLiteral("QToolButton { padding: 0px; border: 1px solid transparent; }"
                                 "QToolButton[focusRing=\"true\"]:focus { border-color: %1; }")
                      .arg(theme::colors::accent.name()));
    setFixedSize(iconSize + 2, iconSize + 2);
    connect(this, &QToolButton::clicked, this, &CopyButton::copy);
}

void CopyButton::copy()
{
    QPointer<CopyButton> self(this);
    // Writing the clipboard may run the event loop on some platforms.
    QGuiApplication::clipboard()->setText(text_);
    if (!self) {
        return;
    }
    Snackbar::show(this, QStringLiteral("Skopiowano do schowka"), 2000);
}

}  // namespace welmora::views
