#pragma once

#include <QColor>

// Every colour of the dark theme, by role. Widgets that paint themselves take
// their colours from here; the palette and the stylesheet are built from the
// same values. Text colours keep at least 4.5:1 against every background they
// stand on, and the edges of controls at least 3:1.
namespace welmora::views::theme::colors {

inline const QColor background{0x08, 0x0D, 0x16};     // window background
inline const QColor surface{0x11, 0x15, 0x1F};        // bars, dialogs, input fields
inline const QColor card{0x16, 0x1B, 0x27};           // cards, snack bars, tooltips
inline const QColor border{0x23, 0x29, 0x39};         // borders and dividers
// The edge of a control: outlined buttons, input fields, check boxes, scroll bars.
inline const QColor outlineBorder{0x66, 0x6E, 0x85};
inline const QColor accent{0x4A, 0x8C, 0xF7};  // primary colour of text, links, focus and icons
// The fill under white text and icons: filled buttons, selections, the current step.
inline const QColor accentFill{0x2B, 0x6A, 0xEE};
// The brighter blue of highlighted figures: today's bar, reserved cars, "Dodaj pojazd".
inline const QColor accentBlue{0x5B, 0x95, 0xF7};
inline const QColor onAccent{0xFF, 0xFF, 0xFF};       // text and icons on accentFill and errorFill
inline const QColor text{0xEE, 0xF0, 0xF4};           // main text
inline const QColor textSecondary{0xAE, 0xB4, 0xC2};  // secondary text
inline const QColor textMuted{0x86, 0x8E, 0xA0};      // hints, field labels, small capitals
inline const QColor error{0xF8, 0x71, 0x71};
inline const QColor errorFill{0xDC, 0x26, 0x26};  // the fill of buttons that delete

// Tinted fill behind accent-coloured content (tonal buttons, avatars).
inline const QColor accentContainer{0x15, 0x20, 0x3A};
// Status colours besides the accent and the error colour.
inline const QColor success{0x34, 0xD3, 0x99};
inline const QColor successContainer{0x10, 0x26, 0x1E};
inline const QColor warning{0xFB, 0xBF, 0x24};
inline const QColor warningContainer{0x2A, 0x22, 0x11};
inline const QColor dangerContainer{0x2B, 0x16, 0x19};

// Navigation sidebar.
inline const QColor sidebar{0x0A, 0x0E, 0x17};
inline const QColor sidebarItem{0x17, 0x1D, 0x2C};
inline const QColor sidebarSelectedIcon{0x60, 0xA5, 0xFA};
inline const QColor sidebarMuted{0x8A, 0x92, 0xA6};
inline const QColor sidebarSelectedText{0xF5, 0xF6, 0xF8};

// Registration plate.
inline const QColor plateBand{0x00, 0x33, 0x99};

}  // namespace welmora::views::theme::colors
