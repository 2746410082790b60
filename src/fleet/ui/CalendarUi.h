#pragma once

#include "fleet/core/FleetEvent.h"
#include "store/records/Enums.h"
#include "views/theme/Icons.h"

#include <QColor>
#include <QString>

#include <functional>

class QPushButton;
class QWidget;

namespace welmora::fleet {

// Small pieces shared by the calendar's screens.

// The icon of an event style; the kind toggles and the editor's kinds use it too.
views::icons::Glyph eventStyleGlyph(FleetEventStyleKey key);
views::icons::Glyph eventKindGlyph(FleetEventKind kind);
views::icons::Glyph reservationKindGlyph(store::ReservationKind kind);

inline QColor rgb(quint32 value)
{
    return QColor::fromRgb(value);
}

// The colour of a status dot of the calendar: muted grey for neutral,
// otherwise the tone's own colour.
QColor toneDotColor(store::StatusTone tone);

// The warning-toned box of the editor ("Koniec przed początkiem", "Nie udało się zapisać").
QWidget* editorNotice(const QString& title, const QString& message, const QString& objectName);

// The danger-toned box "Konflikt terminów" listing the conflicting events.
QWidget* conflictWarning(const std::vector<FleetEvent>& conflicts);

// An outlined button in the danger colour ("Odwołaj").
QPushButton* dangerOutlinedButton(const QString& text, const QString& objectName,
                                  std::function<void()> onClick, QWidget* parent = nullptr);

}  // namespace welmora::fleet
