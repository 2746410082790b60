/*
 * Builds store exceptions by hand and checks the two texts made from each: the Polish sentence for
 * the user and the technical text with the engine's own words. Errors travel as `exception_ptr`,
 * the way a caught failure would reach the formatting functions, so no database is opened. The
 * last test also installs a details sink, which stays in force across calls until it is replaced,
 * so it has to be taken out again before the test ends.
 */
#include "store/records/ErrorText.h"
#include "store/records/StoreErrors.h"
#include "store/records/UserErrorText.h"
#include "store/schema/SchemaTooNewException.h"
#include "store/sql/SqlErrors.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace welmora::store;

namespace {

std::exception_ptr sqlError(int extendedCode, const char* message)
{
    // SQLite keeps the primary result code in the low byte of an extended one:
    // SQLITE_READONLY_DBMOVED is 1032, and 1032 & 0xff gives 8, SQLITE_READONLY. Both codes are
    // passed on.
    return std::make_exception_ptr(
        SqlException(extendedCode & 0xff, extendedCode, QString::fromUtf8(message), "INSERT"));
}

}  // namespace

// The engine's failures that reach the user, in Polish; its own text is
// kept for the details and the error log.
TEST(UserErrorText, TheEnginesFailuresReadInPolishWithTheirTextKeptApart)
{
    const struct {
        int code;
        const char* engine;
        const char* polish;
    } cases[] = {
        {SQLITE_FULL, "database or disk is full", "Brak miejsca na dysku."},
        {SQLITE_READONLY, "attempt to write a readonly database",
         "Plik bazy danych jest tylko do odczytu."},
        {SQLITE_READONLY_DBMOVED, "attempt to write a readonly database",
         "Plik bazy danych jest tylko do odczytu."},
        {SQLITE_BUSY, "database is locked",
         "Plik bazy danych jest zablokowany przez inny program."},
        {SQLITE_NOTADB, "file is not a database", "Plik nie jest bazą danych programu."},
        {SQLITE_PERM, "access permission denied", "Brak uprawnień do pliku bazy danych."},
        {SQLITE_IOERR_WRITE, "disk I/O error", "Błąd odczytu lub zapisu na dysku."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine);
        const std::exception_ptr error = sqlError(c.code, c.engine);
        EXPECT_EQ(userErrorText(error), QString::fromUtf8(c.polish));
        EXPECT_TRUE(errorText(error).contains(QString::fromLatin1(c.engine)));
    }
}

TEST(UserErrorText, TheProgramsOwnSentencesStayAsTheyAre)
{
    const QString tooNew = SchemaTooNewException::messageFor(8, 7);
    EXPECT_EQ(userErrorText(std::make_exception_ptr(SchemaTooNewException(8, 7))), tooNew);
    // A guard trigger's refusal is the program's own Polish text.
    const std::exception_ptr refused =
        sqlError(SQLITE_CONSTRAINT_TRIGGER, "Protokół jest zamknięty");
    EXPECT_TRUE(userErrorText(refused).contains("Protokół jest zamknięty"));
    const std::exception_ptr file = std::make_exception_ptr(FileSystemException(
        "Nie udało się zapisać obrazu podpisu", "/dane/podpis.png", "Brak miejsca na dysku"));
    EXPECT_EQ(userErrorText(file),
              "Nie udało się zapisać obrazu podpisu: /dane/podpis.png (Brak miejsca na dysku)");
}

TEST(UserErrorText, TheTechnicalTextGoesToTheSinkOnlyWhenItSaysMore)
{
    QStringList logged;
    // The lambda holds a reference to the local `logged`, so the sink must not outlive this test.
    // It is cleared before the ASSERT below, which could return early.
    setErrorDetailsSink([&logged](const QString& technical) { logged << technical; });
    EXPECT_EQ(userErrorTextLogged(sqlError(SQLITE_FULL, "database or disk is full")),
              "Brak miejsca na dysku.");
    EXPECT_EQ(userErrorTextLogged(std::make_exception_ptr(DataException("Brak klienta."))),
              "Brak klienta.");
    setErrorDetailsSink({});
    // Two errors were formatted but one reached the sink: the DataException's sentence already
    // says everything, while the engine's text adds to the Polish one.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.front().contains("database or disk is full"));
}
