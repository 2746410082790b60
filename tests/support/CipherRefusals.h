#pragma once

#include <QString>

namespace welmora::test {

// The session cipher's refusals, as the user reads them.
inline const QString kTooShort =
    QStringLiteral("Zaszyfrowana wiadomość jest za krótka, żeby być prawdziwa.");
inline const QString kNotAuthentic = QStringLiteral(
    "Nie udało się zweryfikować wiadomości — zły klucz sesji albo dane zostały zmienione po "
    "drodze.");

}  // namespace welmora::test
