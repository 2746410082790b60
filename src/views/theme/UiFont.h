#pragma once

#include <QFont>
#include <QString>

namespace welmora::views::theme {

// Whether `font`, as the font database resolves it on this machine, can carry
// the program's text: a proportional font, not a symbol font, with every
// Polish letter. A machine with no desktop font settings may answer the
// toolkit's "Sans Serif" with a monospaced font.
bool isUsableUiFont(const QFont& font);

// The bundled Liberation Sans, regular and bold, registered from the
// resources on the first call; gives its family.
QString bundledUiFamily();

// The family for the program's text: the family `systemDefault` resolves to
// when that is usable, otherwise the bundled one.
QString chooseUiFamily(const QFont& systemDefault);

// The family the theme draws in. The first call decides it from the system's
// default user-interface font, once a run; `useUiFamily` sets it instead (the
// tests draw with one known font on every machine).
QString uiFamily();
void useUiFamily(const QString& family);

// The weight a text of `weight` is drawn in with the theme's family: a family
// without a semi-bold or heavier face of its own (the bundled one has only
// regular and bold) draws semi-bold and heavier as bold, rather than leaving
// the match to the font database.
int drawnWeight(int weight);

}  // namespace welmora::views::theme
