#pragma once

#include "views/theme/Icons.h"
#include "views/theme/Theme.h"

#include <QString>

class QLabel;
class QWidget;

// The running text of the settings tabs.
namespace welmora::settings {

// A wrapped paragraph in the secondary tone.
QLabel* paragraph(const QString& text,
                  views::theme::TextRole role = views::theme::TextRole::bodyMedium);
// An icon of 18 and a text at 14.5 beside it.
QWidget* iconBullet(views::icons::Glyph glyph, const QString& text);

}  // namespace welmora::settings
