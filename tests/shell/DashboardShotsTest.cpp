/*
 * Puts the real window through two dashboard states, an empty database and a seeded one, and
 * inspects the page at several widths. A fixed clock keeps the day from drifting away from the
 * seeded dates. Each test waits until the loading cards are gone, then hands one width after
 * another to shootAt(), which reuses the same window. Seeding keeps its own order, because
 * protocols name vehicles and clients by id, and photos name a protocol.
 */
#include "services/AppServices.h"
#include "shell/HomeShell.h"
#include "shell/MainWindow.h"
#include "shell/dashboard/DashboardPage.h"
#include "shell/dashboard/GrowingChart.h"
#include "shell/dashboard/LoadingCard.h"
#include "store/records/Companions.h"
#include "store/sql/RowWriter.h"
#include "support/AppWindowFixture.h"
#include "support/Motion.h"
#include "support/PageFixture.h"
#include "support/TextFit.h"
#include "support/WorkshopSeed.h"

#include <QDir>
#include <QScrollArea>
#include <QTest>

using namespace welmora;
using store::DateTime;
using store::ProtocolKind;
using store::ProtocolStatus;

namespace {

// The whole window at a width, tall enough to show the dashboard without
// scrolling, saved as a picture when WELMORA_SCREENSHOT_DIR is set. Also
// checks that nothing on the page is clipped at that width.
class DashboardShotsTest : public test::AppWindowFixture {
protected:
    std::shared_ptr<const store::Clock> makeClock() override
    {
        // The seeds are spread around this day: a1's second date, 11 March, is already past, while
        // a2's, 15 March, is still ahead.
        return std::make_shared<store::ManualClock>(DateTime::utcTime(2026, 3, 14, 9, 20, 30));
    }

    // Can be null, which settled() checks; shootAt() uses it unchecked, so wait for settled()
    // first.
    shell::DashboardPage* page() const { return find<shell::DashboardPage>("dashboardPage"); }

    // Waits for the task to finish, so an insert is done before the next one starts.
    void exec(QCoro::Task<void> task) { test::await(std::move(task)); }

    void seedFullWorkshop()
    {
        store::AppDatabase& db = database();
        const DateTime t0 = DateTime::local(2026, 1, 5, 9, 0);
        const QStringList plates = {"WX 1001A", "WX 2002B", "WE 3003C", "WI 4004D",
                                    "WZ 5005E", "KR 6006F", "PO 7007G", "GD 8008H"};
        // Ids count from 1: index 0 (WX 1001A) becomes v1 and the last plate v8. The rows below
        // refer to these ids, so reordering the plates changes which car they mean.
        for (int i = 0; i < plates.size(); ++i) {
            exec(store::insertRow(db, store::VehiclesCompanion::insert("v" + QString::number(i + 1),
                                                                       t0, t0, plates[i])));
        }
        const QStringList names = {"Anna Nowak", "Jan Kowalski", "Ewa Lis", "Piotr Zieliński",
                                   "Maria Wiśniewska"};
        for (int i = 0; i < names.size(); ++i) {
            exec(store::insertRow(db, store::ClientsCompanion::insert("c" + QString::number(i + 1),
                                                                      t0, t0, names[i])));
        }
        // A return ends with the id of its issue, which stands earlier in the array: b2 names b1.
        // So v5 and v6 have come back, v1 to v3 have no return, and v4 has only the draft d2.
        const test::SeedProtocol protocols[] = {
            {"a1", "v1", "c1", ProtocolKind::issue, ProtocolStatus::finalized,
             DateTime::local(2026, 3, 3, 9, 0), DateTime::local(2026, 3, 11, 16, 0), nullptr},
            {"a2", "v2", "c2", ProtocolKind::issue, ProtocolStatus::finalized,
             DateTime::local(2026, 3, 10, 10, 0), DateTime::local(2026, 3, 15, 12, 0), nullptr},
            {"a3", "v3", "c3", ProtocolKind::issue, ProtocolStatus::finalized,
             DateTime::local(2026, 3, 12, 11, 0), DateTime::local(2026, 3, 20, 12, 0), nullptr},
            {"a4", "v4", "c4", ProtocolKind::issue, ProtocolStatus::finalized,
             DateTime::local(2026, 3, 13, 8, 0), std::nullopt, nullptr},
            {"b1", "v5", "c5", ProtocolKind::issue, ProtocolStatus::finalized,
             DateTime::local(2026, 2, 20, 9, 0), DateTime::local(2026, 2, 27, 9, 0), nullptr},
            {"b2", "v5", "c5", ProtocolKind::return_, ProtocolStatus::finalized,
             DateTime::local(2026, 3, 9, 15, 0), std::nullopt, "b1"},
            {"b3", "v6", "c1", ProtocolKind::issue, ProtocolStatus::finalized,
             DateTime::local(2026, 2, 10, 9, 0), DateTime::local(2026, 2, 14, 9, 0), nullptr},
            {"b4", "v6", "c1", ProtocolKind::return_, ProtocolStatus::finalized,
             DateTime::local(2026, 3, 6, 14, 0), std::nullopt, "b3"},
            {"d1", "v7", "c2", ProtocolKind::issue, ProtocolStatus::draft,
             DateTime::local(2026, 3, 14, 8, 40), std::nullopt, nullptr},
            {"d2", "v4", "c4", ProtocolKind::return_, ProtocolStatus::draft,
             DateTime::local(2026, 3, 14, 9, 55), std::nullopt, "a4"},
        };
        test::seedProtocols(db, protocols);
        // All 14 photos belong to the draft d1, stored just above. Only rows are written; no image
        // files are created at these paths.
        for (int i = 0; i < 14; ++i) {
            const DateTime at = DateTime::local(2026, 3, 14, 8, 45);
            exec(store::insertRow(
                db, store::PhotosCompanion::insert("ph" + QString::number(i), at, at, "d1",
                                                   "photos/2026/d1/" + QString::number(i) + ".jpg",
                                                   QString(64, QLatin1Char('a')), at)));
        }
        // r1 spans the clock's day and takes v8, the one vehicle without a protocol; the others
        // start later, from 16 March on.
        const test::SeedReservation reservations[] = {
            {"r1", "v8", "c3", store::ReservationKind::service, "Przegląd okresowy",
             DateTime::local(2026, 3, 13, 8, 0), DateTime::local(2026, 3, 16, 16, 0)},
            {"r2", "v6", "c2", store::ReservationKind::reservation, "Auto zastępcze po kolizji",
             DateTime::local(2026, 3, 16, 9, 0), DateTime::local(2026, 3, 23, 9, 0)},
            {"r3", "v7", "c5", store::ReservationKind::reservation, "Wymiana sprzęgła",
             DateTime::local(2026, 3, 18, 14, 30), DateTime::local(2026, 3, 21, 12, 0)},
            {"r4", "v5", "c1", store::ReservationKind::reservation, "Naprawa blacharska",
             DateTime::local(2026, 3, 24, 8, 0), DateTime::local(2026, 3, 30, 8, 0)},
        };
        test::seedReservations(db, reservations, t0);
        using A = store::AuditAction;
        const std::pair<A, const char*> events[] = {
            {A::created, "WYD/2026/001-5F3A09C2"},
            {A::finalized, "WYD/2026/003-5F3A09C2"},
            {A::exported, "WYD/2026/003-5F3A09C2"},
            {A::backedUp, nullptr},
            {A::erased, nullptr},
            {A::created, "ZWR/2026/002-5F3A09C2"},
        };
        for (const auto& [action, details] : events) {
            // A null detail is passed as an absent value, not as an empty text.
            exec(services().auditLog.record(
                db, action, "Protocol", "x",
                details ? std::optional<QString>(QString::fromLatin1(details)) : std::nullopt));
        }
    }

    void shootAt(int width, const QString& name)
    {
        mainWindow()->setMinimumSize(0, 0);
        // The height restarts at 800 because the loop below only adds to it; otherwise a shot
        // would inherit the height of the one before.
        mainWindow()->resize(width, 800);
        QScrollArea* scroll = page()->scrollArea();
        ASSERT_EVENTUALLY(scroll->widget()->width() > 0);
        // Make the window as tall as the page's content.
        for (int i = 0; i < 3; ++i) {
            // Pending layout work runs before measuring, as a new width can change the height
            // needed. With a hint of 1000 and a viewport of 700, 800 grows to 1104; if the hint
            // stays, the next two passes add just 4 each, ending at 1112.
            QCoreApplication::processEvents();
            const int extra = scroll->widget()->sizeHint().height() - scroll->viewport()->height();
            mainWindow()->resize(width, mainWindow()->height() + std::max(0, extra) + 4);
        }
        ASSERT_EVENTUALLY(test::motionDone(mainWindow()));
        for (auto* chart : mainWindow()->findChildren<shell::GrowingChart*>()) {
            chart->finishGrowth();
        }
        test::expectNothingClipped(page());
        // Nor is any text cut: painted past an edge, or elided without a tooltip.
        test::expectNoTextCut(page(), name.toStdString());
        // The checks above run with or without the variable. The folder must already exist, since
        // save() does not create it.
        const QString folder = qEnvironmentVariable("WELMORA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            mainWindow()->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
    }

    // The search covers the whole tree below the page, so a loading card at any depth means not
    // settled, as does a missing page.
    bool settled() const { return page() && page()->findChildren<shell::LoadingCard*>().isEmpty(); }
};

}  // namespace

TEST_F(DashboardShotsTest, EmptyAt1280And1920)
{
    ASSERT_EVENTUALLY(settled());
    shootAt(1280, QStringLiteral("dashboard-empty-1280"));
    shootAt(1920, QStringLiteral("dashboard-empty-1920"));
}

TEST_F(DashboardShotsTest, FullAt1100And1280And1920)
{
    seedFullWorkshop();
    // settled() alone is not enough here, because the empty dashboard satisfies it too; the plate
    // and the eight rows show that the seeded data has arrived.
    ASSERT_EVENTUALLY(settled() && find<QWidget>("recentPlate") &&
                      findAll<QWidget>("recentRow").size() == 8);
    shootAt(1100, QStringLiteral("dashboard-full-1100"));
    shootAt(1280, QStringLiteral("dashboard-full-1280"));
    shootAt(1920, QStringLiteral("dashboard-full-1920"));
}
