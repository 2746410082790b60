// Every text that puts a number before a Polish noun, for the counts whose
// forms differ: 1 takes the singular, 2-4 and 22-24 the "few" form, and 0,
// 5-21 and 25 the "many" form (12 and 25 are where a naive "2 to 4" or
// "not 1" rule goes wrong).

#include "fleet/core/CalendarScreenRules.h"
#include "fleet/core/FleetDates.h"
#include "fleet/core/FleetEvent.h"
#include "protocols/core/ClosingTexts.h"
#include "protocols/core/PhotoAngles.h"
#include "protocols/core/PhotoFileCheck.h"
#include "protocols/core/PhotoIntegrityReport.h"
#include "protocols/ui/PhotoImportDialogs.h"
#include "shell/dashboard/DashboardFigures.h"
#include "store/records/Domain.h"
#include "store/records/RowValues.h"
#include "store/records/StoreErrors.h"
#include "sync/core/FailureText.h"
#include "views/widgets/TextHelpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace welmora {
namespace {

using store::DateTime;

enum class Form { one, few, many };

struct CountForm {
    int count;
    Form form;
};

// Written out rather than computed: the table is the grammar under test.
constexpr CountForm kCounts[] = {
    {0, Form::many},  {1, Form::one},  {2, Form::few},   {5, Form::many},
    {12, Form::many}, {22, Form::few}, {25, Form::many},
};

// One row of the table: a function that makes the text for a count, and the three patterns that
// text is compared with.
struct CountedText {
    const char* name;
    std::function<QString(int)> text;
    // The expected text with %1 for the count, by form.
    const char* one;
    // Where two forms read the same, as in "%1 dni", the row repeats the pattern, so expected()
    // needs no special case.
    const char* few;
    const char* many;
    // The counts the text is used for: some say "none" in words of their own
    // (tested below), the hours of an event run up to 23.
    int from = 0;
    int to = 25;
};

// Picks the pattern by form and puts the count in place of %1: {22, few} with "%1 szkice" gives
// "22 szkice". A pattern without %1, like the singular of "imported files", comes back from arg()
// unchanged.
QString expected(const CountedText& c, CountForm count)
{
    const char* pattern = count.form == Form::one   ? c.one
                          : count.form == Form::few ? c.few
                                                    : c.many;
    return QString::fromUtf8(pattern).arg(count.count);
}

// The ids c0, c1 and m0, m1 and so on are all different, so no photo is reported as both changed
// and missing.
protocols::PhotoIntegrityReport reportWith(int changed, int missing)
{
    protocols::PhotoIntegrityReport report;
    for (int i = 0; i < changed; ++i) {
        report.set(QStringLiteral("c%1").arg(i), store::PhotoIntegrity::changed);
    }
    for (int i = 0; i < missing; ++i) {
        report.set(QStringLiteral("m%1").arg(i), store::PhotoIntegrity::missing);
    }
    return report;
}

// The failure is wrapped with make_exception_ptr, so nothing has to be thrown here. The rows
// expect the number given as bound; bound + 1 stands beside it as a different number, so a text
// that printed the wrong one of the two would not match.
QString validationText(store::ValidationReason reason, int bound)
{
    return sync::describeFailure(std::make_exception_ptr(store::ValidationException(
        QStringLiteral("clients"), {{QStringLiteral("fullName"), reason, bound, bound + 1}})));
}

// The text exists only as the message of an exception, so a value one character over the limit is
// passed to provoke it: a limit of 0 is tried with one "x", a limit of 25 with 26.
QString maxLengthText(int limit)
{
    try {
        store::checkMaxLength(QString(limit + 1, QLatin1Char('x')), QStringLiteral("Opis"), limit);
    } catch (const store::DomainValidationException& e) {
        return e.message();
    }
    // Reached only when nothing was thrown. It matches none of the patterns, so the row fails and
    // shows that the value was accepted.
    return QStringLiteral("(accepted)");
}

// Gives the event a length in whole hours and lets it word its own duration; from a start at 8:00,
// 22 hours end on the next day.
QString hoursText(int hours)
{
    const DateTime start = DateTime::local(2026, 3, 2, 8, 0);
    fleet::FleetEvent event;
    event.start = start;
    event.end = start.addSecs(qint64(hours) * 3600);
    return event.durationText();
}

// A row that leaves out the last two numbers is checked for 0 to 25. Many functions return more
// than the counted phrase, so section() cuts that phrase out, and the patterns keep the spaces
// left at the cut. Where a function returns an optional, value_or() puts a dash in place of a
// missing text, which then shows up as a plain mismatch instead of an exception.
const CountedText kTexts[] = {
    {"vehicles in the base", [](int n) { return shell::vehicleChipText(n); }, "%1 pojazd w bazie",
     "%1 pojazdy w bazie", "%1 pojazdów w bazie"},
    {"clients in the base", [](int n) { return shell::clientChipText(n); }, "%1 klient w bazie",
     "%1 klienci w bazie", "%1 klientów w bazie"},
    {"overdue returns",
     [](int n) { return shell::attentionCountText(shell::AttentionKind::overdueReturn, n); },
     "%1 przeterminowany", "%1 przeterminowane", "%1 przeterminowanych"},
    {"returns due soon",
     [](int n) { return shell::attentionCountText(shell::AttentionKind::returnSoon, n); },
     "%1 zwrot wkrótce", "%1 zwroty wkrótce", "%1 zwrotów wkrótce"},
    {"drafts", [](int n) { return shell::attentionCountText(shell::AttentionKind::draft, n); },
     "%1 szkic", "%1 szkice", "%1 szkiców"},
    {"fleet donut",
     [](int n) { return QString::number(n) + QLatin1Char(' ') + shell::fleetDonutCaption(n); },
     "%1 pojazd", "%1 pojazdy", "%1 pojazdów"},
    {"imported files", [](int n) { return protocols::importWarningText(n).section(u'—', 0, 0); },
     "Wybrany plik NIE pochodzi z aparatu ", "Wybrane %1 pliki NIE pochodzą z aparatu ",
     "Wybranych %1 plików NIE pochodzi z aparatu "},
    {"changed photo files", [](int n) { return reportWith(n, 0).summary().value_or("—"); },
     "%1 plik został zmieniony od importu", "%1 pliki zostały zmienione od importu",
     "%1 plików zostało zmienionych od importu", 1, 25},
    {"missing photo files", [](int n) { return reportWith(0, n).summary().value_or("—"); },
     "%1 pliku nie ma na dysku", "%1 plików nie ma na dysku", "%1 plików nie ma na dysku", 1, 25},
    {"damage markers", [](int n) { return protocols::damageCountText(n); }, "%1 zaznaczone",
     "%1 zaznaczone", "%1 zaznaczonych", 1, 25},
    {"secured photos", [](int n) { return protocols::securedPhotoLine(n); },
     "Dokumentacja fotograficzna dodana (%1 zdjęcie)",
     "Dokumentacja fotograficzna dodana (%1 zdjęcia)",
     "Dokumentacja fotograficzna dodana (%1 zdjęć)"},
    {"broken secured photos",
     [](int n) { return protocols::securedPhotoCheck(30, n).text.section(u'—', 1); },
     " %1 z nich nie zgadza się z zapisanym plikiem",
     " %1 z nich nie zgadzają się z zapisanym plikiem",
     " %1 z nich nie zgadza się z zapisanym plikiem", 1, 25},
    {"extra photos", [](int n) { return protocols::extraPhotosText(n); }, "+%1 dodatkowe",
     "+%1 dodatkowe", "+%1 dodatkowych"},
    {"refused files",
     [](int n) {
         // The number of refused files varies while 30 chosen files stay fixed, so the noun
         // follows the refusals. Only the last line of the message is compared.
         return protocols::importErrorText(QStringList(n, QStringLiteral("x")), 30, std::nullopt)
             .value_or("—")
             .section(u'\n', -1);
     },
     "Odrzucono %1 plik z 30 wybranych.", "Odrzucono %1 pliki z 30 wybranych.",
     "Odrzucono %1 plików z 30 wybranych.", 1, 25},
    {"chosen files",
     [](int n) {
         // The reverse of the row above: one file is refused and the total varies. The word after
         // the total follows the total, so 1 gives "z 1 wybranego" and 2 gives "z 2 wybranych",
         // while "1 plik" stays the same.
         return protocols::importErrorText({QStringLiteral("x")}, n, std::nullopt)
             .value_or("—")
             .section(u'\n', -1);
     },
     "Odrzucono 1 plik z %1 wybranego.", "Odrzucono 1 plik z %1 wybranych.",
     "Odrzucono 1 plik z %1 wybranych.", 1, 25},
    {"hidden calendar events",
     [](int n) { return fleet::hiddenEventsTooltip(n).section(u' ', 0, 2); },
     "Jeszcze %1 zdarzenie", "Jeszcze %1 zdarzenia", "Jeszcze %1 zdarzeń"},
    {"event hours", hoursText, "%1 godzina", "%1 godziny", "%1 godzin", 1, 23},
    {"days", [](int n) { return views::formatDayCount(n); }, "%1 dzień", "%1 dni", "%1 dni"},
    {"fleet days", [](int n) { return fleet::formatDayCount(n); }, "%1 dzień", "%1 dni", "%1 dni"},
    {"maximum length", maxLengthText, "Opis jest za długie (maks. %1 znak).",
     "Opis jest za długie (maks. %1 znaki).", "Opis jest za długie (maks. %1 znaków)."},
    {"synced value too short",
     [](int n) { return validationText(store::ValidationReason::tooShort, n).section(u'—', 1); },
     " imię i nazwisko: za krótkie (co najmniej %1 znak)",
     " imię i nazwisko: za krótkie (co najmniej %1 znaki)",
     " imię i nazwisko: za krótkie (co najmniej %1 znaków)"},
    {"synced value too long",
     [](int n) {
         // The first cut takes what follows the dash, the second drops everything from the first
         // comma on. That is why these patterns end without the closing bracket that the "too
         // short" ones have.
         return validationText(store::ValidationReason::tooLong, n)
             .section(u'—', 1)
             .section(u',', 0, 0);
     },
     " imię i nazwisko: za długie (najwyżej %1 znak",
     " imię i nazwisko: za długie (najwyżej %1 znaki",
     " imię i nazwisko: za długie (najwyżej %1 znaków"},
};

TEST(CountedTexts, EveryCountedNounTakesTheFormOfItsCount)
{
    for (const CountedText& c : kTexts) {
        for (const CountForm count : kCounts) {
            // Skips counts the text is not used for: a range of 1 to 23 drops 0 and 25 from
            // kCounts and still checks 1, 2, 5, 12 and 22.
            if (count.count < c.from || count.count > c.to) {
                continue;
            }
            // EXPECT rather than ASSERT, so one run reports every wrong form, each with its row
            // and count.
            EXPECT_EQ(c.text(count.count), expected(c, count))
                << c.name << ", count " << count.count;
        }
    }
}

TEST(CountedTexts, ACountOfZeroIsSaidInWordsWhereTheCountWouldReadOddly)
{
    EXPECT_EQ(reportWith(0, 0).summary(), std::nullopt);
    EXPECT_EQ(protocols::damageCountText(0), QStringLiteral("Brak zaznaczonych"));
    // With no refused file there is no message at all, even though five files were chosen.
    EXPECT_EQ(protocols::importErrorText({}, 5, std::nullopt), std::nullopt);
    // With no broken photos the line has no part after a dash; 30 is the number of secured photos
    // and takes the "many" form.
    EXPECT_EQ(protocols::securedPhotoCheck(30, 0).text,
              QStringLiteral("Dokumentacja fotograficzna dodana (30 zdjęć)"));
    // Each half takes the form of its own count, 2 the "few" form and 1 the singular, and the
    // changed files come first.
    EXPECT_EQ(reportWith(2, 1).summary(),
              QStringLiteral("2 pliki zostały zmienione od importu, 1 pliku nie ma na dysku"));
}

}  // namespace
}  // namespace welmora
