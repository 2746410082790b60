/*
 * Turns exceptions into Polish sentences for the user. SQLite errors are looked up by result code,
 * and whatever has no sentence of its own falls back to errorText. The logged variants return the
 * same text and also hand the technical one to a sink shared by the whole program.
 */
#include "store/records/UserErrorText.h"

#include "store/records/ErrorText.h"
#include "store/records/StoreErrors.h"
#include "store/schema/SchemaTooNewException.h"

#include <sqlite3.h>

namespace welmora::store {

namespace {

// A function-local static is created at first use, so the sink can be set even during static
// initialisation.
ErrorDetailsSink& detailsSink()
{
    static ErrorDetailsSink sink;
    return sink;
}

}  // namespace

QString sqliteErrorReason(int code)
{
    // The low byte of an extended result code is its primary code: SQLITE_IOERR_READ is 266, and
    // 266 & 0xff gives 10, SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("Brak miejsca na dysku");
    case SQLITE_READONLY:
        return QStringLiteral("Plik bazy danych jest tylko do odczytu");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Plik bazy danych jest zablokowany przez inny program");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("Brak uprawnień do pliku bazy danych");
    case SQLITE_CANTOPEN:
        return QStringLiteral(
            "Nie można otworzyć pliku bazy danych (brak uprawnień do pliku lub folderu)");
    case SQLITE_NOTADB:
        return QStringLiteral("Plik nie jest bazą danych programu");
    case SQLITE_CORRUPT:
        return QStringLiteral("Plik bazy danych jest uszkodzony");
    case SQLITE_IOERR:
        return QStringLiteral("Błąd odczytu lub zapisu na dysku");
    default:
        // An empty text tells userErrorText to fall back to errorText.
        return {};
    }
}

QString userErrorText(const std::exception& error)
{
    if (const auto* sql = dynamic_cast<const SqlException*>(&error)) {
        const QString reason = sqliteErrorReason(sql->code());
        if (!reason.isEmpty()) {
            return reason + QLatin1Char('.');
        }
        return errorText(error);
    }
    if (const auto* tooNew = dynamic_cast<const SchemaTooNewException*>(&error)) {
        return tooNew->message();
    }
    return errorText(error);
}

// Rethrowing is the way to reach the object behind the pointer; catching by reference keeps its
// dynamic type for the casts in the other overload.
QString userErrorText(std::exception_ptr error)
{
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return userErrorText(e);
    } catch (...) {
        return QStringLiteral("Nieznany błąd");
    }
}

void setErrorDetailsSink(ErrorDetailsSink sink)
{
    detailsSink() = std::move(sink);
}

QString userErrorTextLogged(const std::exception& error)
{
    const QString text = userErrorText(error);
    const QString technical = errorText(error);
    // When userErrorText fell back to errorText both texts agree and the sink isn't called, nor is
    // it when none is set.
    if (technical != text && detailsSink()) {
        detailsSink()(technical);
    }
    return text;
}

// A null pointer and an exception not derived from std::exception return without reaching the
// sink.
QString userErrorTextLogged(std::exception_ptr error)
{
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return userErrorTextLogged(e);
    } catch (...) {
        return QStringLiteral("Nieznany błąd");
    }
}

}  // namespace welmora::store
