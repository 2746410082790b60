#pragma once

#include <QString>

class QWidget;

namespace welmora::views {

// What a screen reader hears of the program's own widgets. The toolkit knows
// its controls; the widgets that paint their text or gather labels into one
// tap are told here:
// - a tappable surface (TapSurface) is a button named by its accessible name
//   or, without one, by the texts shown inside it, and can be pressed;
// - an ElidedLabel, a StatusPill, a PillChip and a RegistrationPlateBadge are
//   static texts with their whole text (not the shortened one);
// - a widget marked with setAccessibleSelected() is a page tab that can be
//   selected.
// buildAppTheme() installs it; a second call changes nothing.
void installAccessibility();

// Gives a control that shows only an icon its tooltip, which is also the
// name a screen reader says for it (the toolkit would offer a tooltip only
// as a description). Called again when the tooltip changes.
void setIconTip(QWidget* control, const QString& tip);

// Marks `widget` as one of a set of which one is the current one (a sidebar
// entry, a tab of a page), selected while `selected`. Call it when the widget
// is made and each time its selection changes; a reader is told of a change.
void setAccessibleSelected(QWidget* widget, bool selected);

// Whether a widget was marked so, and is selected now.
bool isAccessibleSelected(const QWidget* widget);

// The texts a screen reader reads inside `widget` (its shown static texts,
// in tree order), joined by ", ".
QString accessibleTextsWithin(QWidget* widget);

}  // namespace welmora::views
