/*
 * Checks the audit log panel against a real database: events are written through the audit log and
 * then looked for on screen as rows, labels and states. record() writes events a minute apart, and
 * visibleRows() counts in the panel last stored in the fixture, so one has to be set before a
 * count. Results arrive asynchronously, hence the waits before texts are compared. The label
 * functions are tested apart, without a page.
 */
#include "settings/ui/AuditLogPanel.h"
#include "settings/ui/SecurityTab.h"
#include "store/repositories/AuditLog.h"
#include "support/PageFixture.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/TextHelpers.h"

#include <QLabel>
#include <QPushButton>

using namespace welmora;
using settings::AuditLogPanel;
using test::await;
using test::waitUntil;

namespace {

class AuditLogPanelTest : public test::PageFixture {
protected:
    AuditLogPanel* open()
    {
        panel = host(new AuditLogPanel(services->auditLog));
        return panel;
    }

    // Events are numbered from 0 to count - 1, from 0 again on each call. The clock moves on after
    // each one, so that no two share a time and "newest first" is one fixed order.
    void record(int count)
    {
        for (int i = 0; i < count; ++i) {
            await(services->auditLog.record(
                *db, store::AuditAction::backedUp, QStringLiteral("Backup"),
                QStringLiteral("/media/kopia-%1").arg(i), QStringLiteral("Zdjęć: %1").arg(i)));
            clock->advanceSecs(60);
        }
    }

    // Counts what is shown, so a row that exists but is hidden does not count.
    int visibleRows() const
    {
        int rows = 0;
        for (QWidget* row : panel->findChildren<QWidget*>(QStringLiteral("auditRow"))) {
            rows += row->isVisible() ? 1 : 0;
        }
        return rows;
    }

    AuditLogPanel* panel = nullptr;
};

TEST_F(AuditLogPanelTest, ShowsTheEmptyStateWithoutEvents)
{
    open();
    ASSERT_TRUE(
        waitUntil([this] { return find<QWidget>(QStringLiteral("auditEmpty"))->isVisible(); }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("emptyTitle"))->text(),
              QStringLiteral("Dziennik jest pusty"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("emptyMessage"))->text(),
              QStringLiteral("Zapisze się tu każde zamknięcie protokołu, korekta, wygenerowany PDF "
                             "oraz kopia zapasowa."));

    // A first event replaces it.
    record(1);
    // The panel is already open, so this also shows that it follows new events by itself.
    ASSERT_TRUE(waitUntil([this] { return visibleRows() == 1; }));
    EXPECT_FALSE(find<QWidget>(QStringLiteral("auditEmpty"))->isVisible());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("auditToggle"))->isVisible());
}

TEST_F(AuditLogPanelTest, FoldsTheListAfterEightRows)
{
    record(10);
    // Not hosted yet, so isVisible() would be false for its children whatever their state.
    // isVisibleTo() tells what would show together with the panel.
    auto* fresh = new AuditLogPanel(services->auditLog);
    // Before the first result: the card with the progress ring.
    EXPECT_TRUE(fresh->findChild<QWidget*>(QStringLiteral("auditLoading"))->isVisibleTo(fresh));
    EXPECT_FALSE(fresh->findChild<QWidget*>(QStringLiteral("auditList"))->isVisibleTo(fresh));
    panel = host(fresh);
    ASSERT_TRUE(waitUntil([this] { return panel->eventCount() == 10; }));
    // All 10 events are known, yet 8 rows show: the fold limits the rows and not the count in the
    // button's text.
    EXPECT_EQ(visibleRows(), 8);
    auto* toggle = find<QPushButton>(QStringLiteral("auditToggle"));
    EXPECT_EQ(toggle->text(), QStringLiteral("Pokaż wszystkie (10)"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(visibleRows(), 10);
    EXPECT_EQ(toggle->text(), QStringLiteral("Pokaż mniej"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(visibleRows(), 8);

    // Newest first, with the action, the entity, the detail and the local time.
    QWidget* first = panel->findChildren<QWidget*>(QStringLiteral("auditRow")).value(0);
    // Ten events are numbered 0 to 9, so the newest is 9. Nine steps of 60 s come before it:
    // 9:20:30 + 9 min = 9:29:30 UTC. Warsaw is one hour ahead, as summer time has not begun in
    // mid-March.
    ASSERT_TRUE(first);
    EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("auditAction"))->text(),
              QStringLiteral("Wykonano kopię zapasową"));
    EXPECT_EQ(first->findChild<views::ElidedLabel*>(QStringLiteral("auditEntity"))->text(),
              QStringLiteral("Katalog · /media/kopia-9"));
    EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("auditDetails"))->text(),
              QStringLiteral("Zdjęć: 9"));
    // 9:29:30 UTC on 14 March is 10:29:30 in Warsaw.
    EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("auditTime"))->text(),
              QStringLiteral("14 mar 2026, 10:29:30"));
}

TEST_F(AuditLogPanelTest, ShowsAFailureWithoutARetry)
{
    // With its table renamed, reading the log fails in the database itself, and the details must
    // carry the engine's text with the table's name.
    execute(QStringLiteral("ALTER TABLE audit_events RENAME TO audit_events_hidden"));
    open();
    ASSERT_TRUE(
        waitUntil([this] { return panel->findChild<QLabel*>(QStringLiteral("errorMessage")); }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("errorMessage"))->text(),
              QStringLiteral("Nie udało się wczytać dziennika zdarzeń."));
    EXPECT_TRUE(find<QLabel>(QStringLiteral("errorDetails"))->text().contains(u"audit_events"));
    EXPECT_FALSE(panel->findChild<QWidget*>(QStringLiteral("errorRetry")));
}

TEST(AuditLogLabels, EveryActionHasItsPolishLabel)
{
    const QStringList expected{
        "Utworzono",
        "Zmieniono",
        "Zamknięto protokół",
        "Dodano korektę",
        "Wygenerowano PDF",
        "Złożono podpis",
        "Wykonano kopię zapasową",
        "Odtworzono dane z kopii",
        "Usunięto dane osobowe (RODO)",
    };
    // One label for each value from 0 to erased, 9 in all. An action added before erased makes the
    // sizes differ and stops the test before labels are paired with wrong values.
    ASSERT_EQ(expected.size(), static_cast<int>(store::AuditAction::erased) + 1);
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(views::auditActionLabel(static_cast<store::AuditAction>(i)), expected[i]) << i;
    }
    // A known entity type is translated; an unknown one is shown as it is stored.
    EXPECT_EQ(AuditLogPanel::entityLabel(QStringLiteral("Client")), QStringLiteral("Klient"));
    EXPECT_EQ(AuditLogPanel::entityLabel(QStringLiteral("Nowy")), QStringLiteral("Nowy"));
}

}  // namespace

TEST_F(AuditLogPanelTest, RowsKeepTheirNaturalHeightAtTheTopOfTheCard)
{
    // On its tab, in the page's column, first empty, then with one and two rows.
    host(new settings::SecurityTab(services->auditLog));
    ASSERT_TRUE(
        waitUntil([this] { return find<QWidget>(QStringLiteral("auditEmpty"))->isVisible(); }));
    // One more event per pass, so the number of rows equals the counter. The panel pointer is not
    // set here, hence the search through the navigator.
    for (int events = 1; events <= 2; ++events) {
        SCOPED_TRACE(events);
        record(1);
        QList<QWidget*> rows;
        ASSERT_TRUE(waitUntil([&] {
            rows = navigator->findChildren<QWidget*>(QStringLiteral("auditRow"));
            return rows.size() == events && rows.front()->isVisible();
        }));
        QCoreApplication::processEvents();
        auto* list = find<QWidget>(QStringLiteral("auditList"));
        int bottom = 0;
        for (QWidget* row : rows) {
            EXPECT_EQ(row->height(), row->sizeHint().height());
            // The row's lower edge in the list's coordinates; the largest one is where the content
            // ends.
            bottom = std::max(bottom, row->mapTo(list, QPoint(0, row->height())).y());
        }
        // The card ends below its last row with its own margin, nothing more.
        EXPECT_LE(list->height() - bottom, 10 + 1);
    }
}
