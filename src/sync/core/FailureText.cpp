/*
 * Turns a caught exception into a short Polish phrase. The exported function at the end rethrows
 * the pointer it is given, and the catch clause that matches picks the wording. Validation errors
 * become a list of field problems, while SQL errors are sorted by result code and, for trigger
 * aborts, by the exact message. The only state is two constant lookup tables, and input they don't
 * know gets a fallback phrase.
 */
#include "sync/core/FailureText.h"

#include "store/records/PolishPlural.h"
#include "store/records/RowValues.h"
#include "store/records/StoreErrors.h"
#include "store/sql/SqlErrors.h"

#include <sqlite3.h>

#include <QHash>
#include <QStringList>

namespace welmora::sync {

namespace {

// "1 znak", "2 znaki", "5 znaków".
QString characterCount(qint64 n)
{
    return QString::number(n) + QLatin1Char(' ') +
           store::polishPlural(n, QStringLiteral("znak"), QStringLiteral("znaki"),
                               QStringLiteral("znaków"));
}

// A field without an entry keeps its own name in Polish quotes, so "notes" gives „notes”.
QString fieldLabel(const QString& field)
{
    // Built once, on the first call, and only read afterwards; the language makes that first
    // initialisation safe between threads.
    static const QHash<QString, QString> labels{
        {QStringLiteral("fullName"), QStringLiteral("imię i nazwisko")},
        {QStringLiteral("phone"), QStringLiteral("telefon")},
        {QStringLiteral("registrationNumber"), QStringLiteral("numer rejestracyjny")},
        {QStringLiteral("documentNumber"), QStringLiteral("numer dokumentu")},
        {QStringLiteral("reason"), QStringLiteral("powód korekty")},
        {QStringLiteral("title"), QStringLiteral("tytuł")},
    };
    const auto it = labels.constFind(field);
    return it != labels.constEnd() ? *it : QStringLiteral("„%1”").arg(field);
}

QString describeValidation(const store::ValidationException& e)
{
    using store::ValidationReason;
    QStringList parts;
    for (const store::ValidationFailure& failure : e.failures()) {
        QString reason;
        // There is no default branch: a new reason needs its own case, because the text starts
        // empty and would end after the colon.
        switch (failure.reason) {
        case ValidationReason::nullNotAllowed:
        case ValidationReason::missing:
            reason = QStringLiteral("brak wymaganej wartości");
            break;
        case ValidationReason::tooShort:
            reason =
                QStringLiteral("za krótkie (co najmniej %1)").arg(characterCount(failure.bound));
            break;
        case ValidationReason::tooLong:
            // The first arg() fills %1 with number and noun, the second fills %2 with the bare
            // length: bound 5 and length 7 give "za długie (najwyżej 5 znaków, podano 7)".
            reason = QStringLiteral("za długie (najwyżej %1, podano %2)")
                         .arg(characterCount(failure.bound))
                         .arg(failure.length);
            break;
        }
        parts << fieldLabel(failure.field) + QStringLiteral(": ") + reason;
    }
    // Without listed failures the sentence ends before the dash instead of trailing off after it.
    if (parts.isEmpty()) {
        return QStringLiteral("dane niezgodne z definicją tabeli");
    }
    return QStringLiteral("dane niezgodne z definicją tabeli — ") +
           parts.join(QStringLiteral("; "));
}

// The guard triggers abort with fixed ASCII texts; the log gets them in
// proper Polish.
QString describeTrigger(const QString& message)
{
    // Keys are compared whole, including the missing diacritics and the final full stop. Rewording
    // a trigger means changing its key too, or the lookup falls through to the general phrase.
    static const QHash<QString, QString> texts{
        {QStringLiteral("Zamknietego protokolu nie mozna edytowac."),
         QStringLiteral("zamkniętego protokołu nie można zmienić")},
        {QStringLiteral("Zamknietego protokolu nie mozna usunac."),
         QStringLiteral("zamkniętego protokołu nie można usunąć")},
        {QStringLiteral("Korekty sa append-only."),
         QStringLiteral("zapisanej korekty nie można zmienić")},
        {QStringLiteral("Zdjecia zamknietego protokolu sa niezmienne."),
         QStringLiteral("zdjęć zamkniętego protokołu nie można zmienić")},
        {QStringLiteral("Znaczniki uszkodzen zamknietego protokolu sa niezmienne."),
         QStringLiteral("znaczników uszkodzeń zamkniętego protokołu nie można zmienić")},
        {QStringLiteral("Lancuch integralnosci jest append-only."),
         QStringLiteral("zapisanego węzła integralności nie można zmienić")},
        {QStringLiteral("Dziennik audytu jest append-only."),
         QStringLiteral("wpisów dziennika audytu nie można zmienić")},
    };
    const auto it = texts.constFind(message);
    return it != texts.constEnd() ? *it : QStringLiteral("baza danych zablokowała tę zmianę");
}

QString describeSql(const store::SqlException& e)
{
    // The extended code tells constraints apart: SQLITE_CONSTRAINT_TRIGGER is 19 + 7 * 256 = 1811,
    // while the primary code is 19 for all of them.
    switch (e.extendedCode()) {
    case SQLITE_CONSTRAINT_TRIGGER:
        return describeTrigger(e.sqliteMessage());
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return QStringLiteral("pozycja wskazuje rekord, którego nie ma na tym komputerze");
    case SQLITE_CONSTRAINT_NOTNULL:
        return QStringLiteral("brak wymaganej wartości");
    case SQLITE_CONSTRAINT_CHECK:
        return QStringLiteral("wartość niezgodna z regułami bazy danych");
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return QStringLiteral("taki rekord już istnieje");
    default:
        break;
    }
    if (e.code() == SQLITE_FULL) {
        return QStringLiteral("brak miejsca na dysku");
    }
    if (e.code() == SQLITE_BUSY || e.code() == SQLITE_LOCKED) {
        return QStringLiteral("baza danych jest zajęta");
    }
    // The extended code keeps the detail, and its low byte is the primary code: 266 is 256 + 10, a
    // read failure under SQLITE_IOERR.
    return QStringLiteral("błąd bazy danych (kod %1)").arg(e.extendedCode());
}

}  // namespace

// The pointer must hold an exception, since rethrowing a null one is undefined behaviour.
QString describeFailure(std::exception_ptr error)
{
    try {
        // The first matching clause wins, so bad_alloc has to stand before std::exception, its
        // base class.
        std::rethrow_exception(error);
    } catch (const store::ValidationException& e) {
        return describeValidation(e);
    } catch (const store::SqlException& e) {
        return describeSql(e);
    } catch (const store::FileSystemException& e) {
        // The message names what failed; the path and the system's reason
        // stay in the error's text form for the log.
        return e.message();
    } catch (const store::DataException& e) {
        // The program's own errors carry a Polish sentence without values.
        return e.message();
    } catch (const std::bad_alloc&) {
        // The literal is static data, so returning it needs no heap memory.
        return QStringLiteral("za mało pamięci");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        // Catches thrown objects not derived from std::exception, which would otherwise leave this
        // function.
        return QStringLiteral("nieznany błąd");
    }
}

}  // namespace welmora::sync
