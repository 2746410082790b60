/*
 * Builds the Polish refusal text from two schema numbers and keeps both for the code that catches
 * the exception.
 */
#include "store/schema/SchemaTooNewException.h"

namespace welmora::store {

// messageFor is static, so it can run here before the members exist.
SchemaTooNewException::SchemaTooNewException(qint64 storedVersion, qint64 supportedVersion)
    : DataException(messageFor(storedVersion, supportedVersion)),
      storedVersion_(storedVersion),
      supportedVersion_(supportedVersion)
{
}

QString SchemaTooNewException::messageFor(qint64 storedVersion, qint64 supportedVersion)
{
    // For 9 and 7 the text says "(schemat 9)" and "schemat do 7".
    return QStringLiteral("Ta baza danych pochodzi z nowszej wersji programu (schemat ") +
           QString::number(storedVersion) +
           QStringLiteral("), a ta instalacja obsługuje schemat do ") +
           QString::number(supportedVersion) +
           QStringLiteral(
               ". Zaktualizuj Welmora przed otwarciem tych danych — otwarcie ich "
               "starszą wersją mogłoby je uszkodzić.");
}

}  // namespace welmora::store
