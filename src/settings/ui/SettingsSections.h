#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace welmora::views {
class SurfaceCard;
}

// How a tab of the settings page lays out its sections.
namespace welmora::settings {

// A section: its title in small capitals over the card.
QWidget* section(const QString& title, QWidget* card);
// A card with the spacing of the settings cards.
views::SurfaceCard* card();
// The tab's content in a column at most 760 wide, centred, scrolling.
QWidget* scrollingColumn(const QList<QWidget*>& sections, const QString& name);

}  // namespace welmora::settings
