#pragma once

#include <QString>

class QPushButton;

namespace welmora::views {

// A text button in the error colour ("Usuń", "Odrzuć zmiany").
QPushButton* makeDangerTextButton(const QString& text);
// A filled button in the error colour with white text ("Odtwórz dane").
QPushButton* makeDangerFilledButton(const QString& text);

}  // namespace welmora::views
