#pragma once

#include "views/theme/Icons.h"
#include "views/theme/Theme.h"

#include <QList>
#include <QString>

class QLabel;
class QWidget;

namespace welmora::views {
class SurfaceCard;
}

// The building blocks that the tabs of the settings page share.
namespace welmora::settings {

// A wrapped paragraph in the secondary tone.
QLabel* paragraph(const QString& text,
                  views::theme::TextRole role = views::theme::TextRole::bodyMedium);
// A section: its title in small capitals over the card.
QWidget* section(const QString& title, QWidget* card);
// A card with the spacing of the settings cards.
views::SurfaceCard* card();
// The tab's content in a column at most 760 wide, centred, scrolling.
QWidget* scrollingColumn(const QList<QWidget*>& sections, const QString& name);
// An icon of 18 and a text at 14.5 beside it.
QWidget* iconBullet(views::icons::Glyph glyph, const QString& text);

}  // namespace welmora::settings
