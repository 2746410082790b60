/*
 * Tests the reservation rules: the order of validation, which reservation covers a moment, and
 * what create, update, cancel and fulfil store and write to the audit log. The tests start from a
 * fixture with one client and two vehicles and run the repository's tasks through await, or
 * through refusalOf where a message may be the outcome. They then read the effect back from the
 * returned record, the row counts, the audit entries or a watched list. Tests driven by a table of
 * cases build the fixture inside the loop, so no case sees the rows of another.
 */
#include "store/records/RowValues.h"
#include "store/repositories/ReservationRepository.h"
#include "support/Printers.h"
#include "support/RepositoryFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace welmora::store;
using welmora::test::await;
using welmora::test::refusalOf;
using welmora::test::RepositoryFixture;
using welmora::test::waitUntil;

namespace {

// Refusals are compared as whole texts, so rewording a message or moving a limit in the repository
// means changing these as well.
const QString kEmptyTitle = QStringLiteral("Opis rezerwacji nie może być pusty.");
const QString kTitleTooLong = QStringLiteral("Opis jest za długie (maks. 300 znaków).");
const QString kNotesTooLong = QStringLiteral("Uwagi jest za długie (maks. 5000 znaków).");
const QString kBadEnd = QStringLiteral("Koniec rezerwacji musi być późniejszy niż początek.");

// The start is a local time on a whole second, so it equals what is read back after storing, and
// the audit texts can spell out its clock time.
struct ReservationFixture : RepositoryFixture {
    ReservationRepository reservations{db, clock};
    const DateTime start = DateTime::local(2026, 4, 1, 9, 0);

    ReservationFixture()
    {
        addClient("c1");
        addVehicle("v1", "WX 1");
        addVehicle("v2", "WX 2");
    }

    // Each reservation made here has client c1 and the same title. Tests that depend on those call
    // create themselves.
    Reservation make(DateTime from, std::optional<DateTime> to,
                     ReservationKind kind = ReservationKind::reservation,
                     const QString& vehicle = "v1")
    {
        return await(reservations.create(vehicle, kind, from, to, "Wynajem", QString("c1")));
    }

    // Keeps the entries in the order all() gives them. Tests that look at back() or at numbered
    // places take that order to be the order of writing.
    std::vector<AuditEvent> auditOf(const QString& id)
    {
        std::vector<AuditEvent> found;
        for (const AuditEvent& e : all<AuditEvent>()) {
            if (e.entityId() == id) {
                found.push_back(e);
            }
        }
        return found;
    }
};

}  // namespace

TEST(ReservationRepository, ValidationReportsTheFirstBrokenRuleInItsOrder)
{
    struct Case {
        const char* name;
        QString title;
        std::optional<QString> notes;
        std::optional<qint64> endAfterStartMs;  // none: open-ended
        std::optional<QString> refusal;
    };
    // Each is one unit over its limit of 300 or 5000.
    const QString longTitle(301, 'a');
    const QString longNotes(5001, 'n');
    // The first three cases break the later rules too: the blank title comes with long notes and
    // an end equal to the start. The message that comes back therefore shows which check ran
    // first.
    const Case cases[] = {
        {"blank title before everything else", " \t ", longNotes, 0, kEmptyTitle},
        {"long title before long notes", longTitle, longNotes, 0, kTitleTooLong},
        {"long notes before a bad end", "Wynajem", longNotes, 0, kNotesTooLong},
        {"end equal to the start", "Wynajem", std::nullopt, 0, kBadEnd},
        {"end before the start", "Wynajem", std::nullopt, -1000, kBadEnd},
        // Stored in whole seconds, it would equal the start.
        {"end within the start's second", "Wynajem", std::nullopt, 500, kBadEnd},
        {"end one second later", "Wynajem", std::nullopt, 1000, std::nullopt},
        {"no end", "Wynajem", std::nullopt, std::nullopt, std::nullopt},
        {"notes of exactly 5000", "Wynajem", QString(5000, 'n'), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReservationFixture f;
        std::optional<DateTime> end;
        if (c.endAfterStartMs) {
            // Milliseconds become microseconds. An offset of 500 gives an end half a second past
            // nine, which is later than the start until both are cut to whole seconds.
            end = f.start.addMicros(*c.endAfterStartMs * 1000);
        }
        EXPECT_EQ(refusalOf(f.reservations.create("v1", ReservationKind::reservation, f.start, end,
                                                  c.title, std::nullopt, c.notes)),
                  c.refusal);
        // A refusal must leave neither a row nor an audit entry, and a success exactly one of
        // each. The counts are absolute, so the fixture's setup may not add audit entries of its
        // own.
        const qint64 written = c.refusal ? 0 : 1;
        EXPECT_EQ(f.count("reservations"), written);
        EXPECT_EQ(f.count("audit_events"), written);
    }
}

TEST(ReservationRepository, TitleWithinTheLimitButOverTheColumnBoundFailsInTheDataLayer)
{
    ReservationFixture f;
    // Exactly 300 units pass the repository's own check, so the failure is a ValidationException
    // from the layer below and not a refusal with a message for the user.
    EXPECT_THROW(await(f.reservations.create("v1", ReservationKind::reservation, f.start,
                                             std::nullopt, QString(300, 'a'))),
                 ValidationException);
    EXPECT_EQ(f.count("reservations"), 0);
    // The failed insert must not leave an audit entry for a reservation that does not exist.
    EXPECT_EQ(f.count("audit_events"), 0);
}

TEST(ReservationRepository, ActiveForVehicleCoversFromTheStartUpToButNotIncludingTheEnd)
{
    struct Case {
        const char* name;
        qint64 startOffset;               // seconds from the moment
        std::optional<qint64> endOffset;  // none: open-ended
        ReservationKind kind;
        std::optional<ReservationStatus> laterStatus;
        bool active;
    };
    using K = ReservationKind;
    // The period is half-open. An end offset of 0 is already over while 1 still covers the moment,
    // and a start offset of 0 counts while 1 does not. Within the period only the kind reservation
    // that is still planned is active.
    const Case cases[] = {
        {"starts exactly now", 0, 3600, K::reservation, std::nullopt, true},
        {"ends exactly now", -3600, 0, K::reservation, std::nullopt, false},
        {"ends a second from now", -3600, 1, K::reservation, std::nullopt, true},
        {"starts a second from now", 1, 3600, K::reservation, std::nullopt, false},
        {"open-ended, started earlier", -86400, std::nullopt, K::reservation, std::nullopt, true},
        {"service period covering now", -3600, 3600, K::service, std::nullopt, false},
        {"blocked period covering now", -3600, std::nullopt, K::blocked, std::nullopt, false},
        {"cancelled", -3600, 3600, K::reservation, ReservationStatus::cancelled, false},
        {"fulfilled", -3600, 3600, K::reservation, ReservationStatus::fulfilled, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReservationFixture f;
        // The moment is held as UTC while stored times read back as local, so the lookup has to
        // compare instants and not clock readings.
        const DateTime now = DateTime::utcTime(2026, 4, 1, 12, 0);
        std::optional<DateTime> end;
        if (c.endOffset) {
            end = now.addSecs(*c.endOffset);
        }
        const Reservation r = f.make(now.addSecs(c.startOffset), end, c.kind);
        // A new reservation starts out planned, so the other states are reached through the
        // repository's own methods. An empty laterStatus equals neither value and leaves it
        // planned.
        if (c.laterStatus == ReservationStatus::cancelled) {
            await(f.reservations.cancel(r.id()));
        } else if (c.laterStatus == ReservationStatus::fulfilled) {
            f.addProtocol("p1", "c1", "v1", ProtocolStatus::finalized);
            await(f.reservations.markFulfilled(r.id(), "p1"));
        }
        const auto found = await(f.reservations.activeForVehicle(now, "v1"));
        EXPECT_EQ(found.has_value(), c.active);
        // v2 has no reservations, so a lookup that ignored the vehicle would be caught here.
        EXPECT_EQ(await(f.reservations.activeForVehicle(now, "v2")), std::nullopt);
    }
}

TEST(ReservationRepository, OfTwoCoveringReservationsTheEarlierStartIsActive)
{
    ReservationFixture f;
    const DateTime now = DateTime::utcTime(2026, 4, 1, 12, 0);
    // The one with the later start is created first, so neither the order of creation nor of ids
    // settles the outcome by design. Both cover the moment: one began a minute ago, the other two
    // hours ago without an end.
    const Reservation later = f.make(now.addSecs(-60), now.addSecs(3600));
    const Reservation earlier = f.make(now.addSecs(-7200), std::nullopt);
    EXPECT_EQ(await(f.reservations.activeForVehicle(now, "v1"))->id(), earlier.id());
    // Were the two ids the same, the check above would prove nothing.
    EXPECT_NE(later.id(), earlier.id());
}

TEST(ReservationRepository, CreateStoresTrimmedTextsAndAuditsTheKindPlateAndTermNotTheTitle)
{
    struct Case {
        ReservationKind kind;
        // None makes the term open-ended, and the audit text then gives only the start after "od".
        // With 3 * 86400 + 1800 seconds the end falls three days and half an hour later, on 04.04.
        // at 09:30.
        std::optional<qint64> lengthSecs;
        const char* detail;
    };
    // The title is what the editor proposes: the client's name.
    const Case cases[] = {
        {ReservationKind::reservation, std::nullopt, "rezerwacja: WX 1, od 01.04.2026 09:00"},
        {ReservationKind::service, 3 * 86400 + 1800,
         "serwis: WX 1, 01.04.2026 09:00 – 04.04.2026 09:30"},
        {ReservationKind::blocked, 3600, "blokada: WX 1, 01.04.2026 09:00 – 01.04.2026 10:00"},
    };
    for (const Case& c : cases) {
        ReservationFixture f;
        const std::optional<DateTime> end =
            c.lengthSecs ? std::optional(f.start.addSecs(*c.lengthSecs)) : std::nullopt;
        // Blanks around the title are cut off, and notes made only of blanks are stored as none,
        // not as an empty text.
        const Reservation r = await(f.reservations.create(
            "v1", c.kind, f.start, end, "  Jan Kowalski ", std::nullopt, QString("   ")));
        EXPECT_EQ(r.title(), "Jan Kowalski");
        EXPECT_EQ(r.notes(), std::nullopt);
        EXPECT_EQ(r.clientId(), std::nullopt);
        EXPECT_EQ(r.status(), ReservationStatus::planned);
        EXPECT_EQ(r.kind(), c.kind);
        EXPECT_EQ(r.startAt(), f.start);
        EXPECT_EQ(r.endAt(), end);
        const auto audit = f.auditOf(r.id());
        ASSERT_EQ(audit.size(), 1u);
        EXPECT_EQ(audit[0].action(), AuditAction::created);
        EXPECT_EQ(audit[0].entityType(), "Reservation");
        // Comparing the whole text also proves that the title, here a person's name, did not get
        // into the audit log.
        EXPECT_EQ(audit[0].details(), QString(c.detail));
    }
}

TEST(ReservationRepository, UpdateAppliesGivenValuesAndClearFlagsOverGivenValues)
{
    ReservationFixture f;
    const Reservation r = await(f.reservations.create("v1", ReservationKind::reservation, f.start,
                                                      f.start.addSecs(3600), "Wynajem",
                                                      QString("c1"), QString("stare uwagi")));
    // Cancelled first, to show that update neither refuses such a reservation nor sets it back to
    // planned.
    await(f.reservations.cancel(r.id()));
    // Moves the clock on, so that the time of the update differs from the time of creation.
    f.clock.advanceSecs(30);

    const DateTime newStart = f.start.addSecs(-600);
    // endAt and clientId are set together with their clear flags, and the flags must win. The
    // notes are left out, and an omitted value means keep, which is why clearing needs a flag of
    // its own.
    ReservationUpdate changes;
    changes.endAt = f.start.addSecs(7200);
    changes.clearEnd = true;
    changes.clientId = QString("c1");
    changes.clearClient = true;
    changes.title = QString("  Serwis opon ");
    changes.kind = ReservationKind::service;
    changes.vehicleId = QString("v2");
    const Reservation after = await(f.reservations.update(r.id(), newStart, changes));
    EXPECT_EQ(after.startAt(), newStart);
    EXPECT_EQ(after.endAt(), std::nullopt);
    EXPECT_EQ(after.clientId(), std::nullopt);
    EXPECT_EQ(after.title(), "Serwis opon");
    EXPECT_EQ(after.kind(), ReservationKind::service);
    EXPECT_EQ(after.vehicleId(), "v2");
    EXPECT_EQ(after.notes(), QString("stare uwagi"));         // not given: unchanged
    EXPECT_EQ(after.status(), ReservationStatus::cancelled);  // never looked at
    // r was read before the cancel, so the cancel and the update each add one.
    EXPECT_EQ(after.version(), r.version() + 2);
    EXPECT_EQ(after.updatedAt(), f.storedNow());
    EXPECT_EQ(f.auditOf(r.id()).back().details(), QString("zmiana terminu lub treści"));

    // Notes of blanks become none; the stored end is kept when none is given.
    ReservationUpdate notes;
    notes.notes = QString("   ");
    notes.endAt = newStart.addSecs(60);
    await(f.reservations.update(r.id(), newStart, notes));
    // Asks for no change at all; only the start is passed. With newStart the stored end lies 60
    // seconds later and is accepted. Moved on by 60 seconds, the start meets that end and the
    // update is refused.
    ReservationUpdate keep;
    const Reservation kept = await(f.reservations.update(r.id(), newStart, keep));
    EXPECT_EQ(kept.notes(), std::nullopt);
    EXPECT_EQ(kept.endAt(), newStart.addSecs(60));
    EXPECT_EQ(kept.title(), "Serwis opon");

    // The stored end takes part in the check against a new start.
    EXPECT_EQ(refusalOf(f.reservations.update(r.id(), newStart.addSecs(60), keep)), kBadEnd);
    ReservationUpdate clearNotes;
    clearNotes.notes = QString(5001, 'n');
    clearNotes.clearNotes = true;  // nothing left to measure
    EXPECT_EQ(refusalOf(f.reservations.update(r.id(), newStart, clearNotes)), std::nullopt);
    // An unknown id is refused with a message here, whereas cancel and markFulfilled pass over it
    // without an error, as the next test shows.
    EXPECT_EQ(refusalOf(f.reservations.update("nope", newStart, keep)),
              QString("Rezerwacja nie istnieje."));
}

TEST(ReservationRepository, CancelAndFulfilAreAuditedAndLeaveThePlannedList)
{
    ReservationFixture f;
    // Declared after the fixture and therefore destroyed before it, so the owner handed to the
    // watch is gone before the repository and the database.
    QObject owner;
    auto* planned = f.reservations.watchPlanned(&owner);
    // Created in the reverse order of their starts. The first entry of the list then shows that it
    // is sorted by start and not by creation.
    const Reservation second = f.make(f.start.addSecs(3600), std::nullopt);
    const Reservation first = f.make(f.start, std::nullopt);
    // The list is brought up to date asynchronously, so the test waits for the expected state.
    // hasData is asked first because nothing may have arrived yet.
    ASSERT_TRUE(waitUntil([&] { return planned->hasData() && planned->value().size() == 2; }));
    EXPECT_EQ(planned->value()[0].id(), first.id());

    f.addProtocol("p1", "c1", "v1", ProtocolStatus::finalized);
    await(f.reservations.markFulfilled(first.id(), "p1"));
    ASSERT_TRUE(waitUntil([&] { return planned->value().size() == 1; }));
    const Reservation fulfilled = await(f.reservations.getById(first.id())).value();
    EXPECT_EQ(fulfilled.status(), ReservationStatus::fulfilled);
    EXPECT_EQ(fulfilled.issuedProtocolId(), QString("p1"));
    EXPECT_EQ(f.auditOf(first.id()).back().details(), QString("zrealizowano wydaniem"));

    await(f.reservations.cancel(second.id()));
    // Cancelling twice is not skipped: the second call raises the version again and adds its own
    // audit entry. With the one for creation that makes three entries and a version two higher.
    await(f.reservations.cancel(second.id()));
    ASSERT_TRUE(waitUntil([&] { return planned->value().empty(); }));
    EXPECT_EQ(await(f.reservations.getById(second.id()))->version(), second.version() + 2);
    const auto audit = f.auditOf(second.id());
    ASSERT_EQ(audit.size(), 3u);
    EXPECT_EQ(audit[1].details(), QString("odwołano"));
    EXPECT_EQ(audit[2].details(), QString("odwołano"));

    // Counted just before the calls with an unknown id. They must return without throwing and must
    // not log a change that did not happen.
    const qint64 entries = f.count("audit_events");
    await(f.reservations.cancel("nope"));
    await(f.reservations.markFulfilled("nope", "p1"));
    EXPECT_EQ(f.count("audit_events"), entries);
}
