/*
 * Checks that the repositories refuse a text one code unit over its limit, with a message that
 * names the field and the limit. Each case wraps one create or add call in a function taking the
 * text; the loop runs it twice on a new fixture, at the limit and just over it. The row count
 * taken before and after shows that only the first call wrote.
 */
#include "store/repositories/ClientRepository.h"
#include "store/repositories/DamageMarkerRepository.h"
#include "store/repositories/ReservationRepository.h"
#include "store/repositories/VehicleRepository.h"
#include "support/Printers.h"
#include "support/RepositoryFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace welmora::store;
using welmora::test::refusalOf;
using welmora::test::RepositoryFixture;

namespace {

// The base is constructed before the members, so db and clock exist when the repositories take
// them. The draft p1 is there for the marker case to attach to.
struct AllRepositories : RepositoryFixture {
    ClientRepository clients{db, clock};
    VehicleRepository vehicles{db, clock};
    ReservationRepository reservations{db, clock};
    DamageMarkerRepository markers{db, clock};

    AllRepositories() { addDraft("p1"); }
};

// The calls return tasks of different record types. Dropping the result gives them one type, which
// a single std::function can hold.
template <class T>
QCoro::Task<void> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

}  // namespace

// A text of exactly the limit passes; one code unit more is refused with the
// label and the limit, and nothing is written.
TEST(RepositoryLimits, ATextOverItsLimitIsRefusedWithItsLabel)
{
    struct Case {
        const char* label;
        int limit;
        const char* table;
        std::function<QCoro::Task<void>(AllRepositories&, const QString&)> write;
    };
    const Case cases[] = {
        {"Notatki", 5000, "clients",
         [](AllRepositories& r, const QString& text) {
             return discard(r.clients.create("Anna", {}, {}, {}, text));
         }},
        {"E-mail", 300, "clients",
         [](AllRepositories& r, const QString& text) {
             return discard(r.clients.create("Anna", {}, text));
         }},
        {"Marka", 300, "vehicles",
         [](AllRepositories& r, const QString& text) {
             // The plate contains the text's length, WX 300 and then WX 301, so the second call
             // cannot be turned down for repeating a plate.
             return discard(r.vehicles.create(QString("WX %1").arg(text.size()), text));
         }},
        {"Uwagi", 5000, "reservations",
         [](AllRepositories& r, const QString& text) {
             return discard(r.reservations.create("v1", ReservationKind::service,
                                                  DateTime::local(2026, 4, 1), std::nullopt,
                                                  "Przegląd", std::nullopt, text));
         }},
        {"Notatka uszkodzenia", 5000, "damage_markers",
         [](AllRepositories& r, const QString& text) {
             return discard(
                 r.markers.addMarker("p1", DamageView::top, DamageKind::dent, 0.5, 0.5, text));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AllRepositories r;
        const qint64 before = r.count(c.table);
        // Measured as given: leading blanks count.
        EXPECT_EQ(refusalOf(c.write(r, QString(c.limit, 'x'))), std::nullopt);
        // For a limit of 300 this is 301 units. Trimming before measuring would bring it back to
        // 300 and let it pass.
        EXPECT_EQ(refusalOf(c.write(r, QString(" ") + QString(c.limit, 'x'))),
                  QString("%1 jest za długie (maks. %2 znaków).").arg(c.label).arg(c.limit));
        EXPECT_EQ(r.count(c.table), before + 1);
    }
}
