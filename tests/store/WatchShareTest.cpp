/*
 * Checks that screens share database watches instead of opening one per panel. `WatchShare` finds
 * a watch by repository object, member function and arguments, or by a key given as text, and
 * creates one only when none matches. Panels attach listeners bound to their own lifetime, while
 * the watch itself lives as long as the object the share was built on.
 */
#include "store/repositories/AuditLog.h"
#include "store/repositories/ClientRepository.h"
#include "store/sql/WatchShare.h"
#include "support/RepositoryFixture.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <memory>
#include <stdexcept>

using namespace welmora;
using namespace welmora::store;
using test::waitUntil;

TEST(WatchShare, OneWatchPerRepositoryFunctionAndArguments)
{
    test::RepositoryFixture f;
    ClientRepository clients(f.db, f.clock);
    // Same database and clock but another object: the repository's identity is part of the key, so
    // its watch is a separate one.
    ClientRepository otherClients(f.db, f.clock);
    AuditLog log(f.db, f.clock);
    QObject screen;
    WatchShare share(&screen);

    auto* all = share.get(clients, &ClientRepository::watchAll);
    EXPECT_EQ(share.get(clients, &ClientRepository::watchAll), all);
    EXPECT_NE(share.get(otherClients, &ClientRepository::watchAll), all);
    auto* first = share.get(clients, &ClientRepository::watchById, QStringLiteral("c1"));
    EXPECT_EQ(share.get(clients, &ClientRepository::watchById, QStringLiteral("c1")), first);
    EXPECT_NE(share.get(clients, &ClientRepository::watchById, QStringLiteral("c2")), first);
    // "c1" + "2" and "c12" are different arguments, not one text.
    auto* six = share.get(log, &AuditLog::watchRecent, 6);
    EXPECT_NE(share.get(log, &AuditLog::watchRecent, 200), six);
    EXPECT_EQ(share.get(log, &AuditLog::watchRecent, 6), six);
    // Six distinct requests so far: `watchAll` on two repositories, `watchById` for c1 and c2,
    // `watchRecent` for 6 and 200. The repeated ones added nothing.
    EXPECT_EQ(share.count(), 6);

    // A key of its own, and the same key asked for with another value type.
    const auto makeCount = [&f](QObject* owner) {
        return new Watch<qint64>(
            f.db, QStringLiteral("SELECT COUNT(*) AS n FROM clients"), {}, {"clients"},
            [](const SqlRows& rows) { return rows[0].integer(u"n"); }, owner);
    };
    auto* counted = share.get<qint64>(QStringLiteral("clients/count"), makeCount);
    EXPECT_EQ(share.get<qint64>(QStringLiteral("clients/count"), makeCount), counted);
    const auto makeAll = [&clients](QObject* owner) {
        return clients.watchAll(owner);
    };
    // The key already holds a watch of `qint64`. Handing it out as a list of clients would be a
    // wrong cast, so the request throws, and the count below grows only by the first watch.
    EXPECT_THROW(share.get<std::vector<Client>>(QStringLiteral("clients/count"), makeAll),
                 std::logic_error);
    EXPECT_EQ(share.count(), 7);
}

TEST(WatchShare, PanelsListenToOneWatchThatEndsWithTheScreen)
{
    test::RepositoryFixture f;
    ClientRepository clients(f.db, f.clock);
    auto screen = std::make_unique<QObject>();
    auto* share = new WatchShare(screen.get());
    // Has both a parent and a `unique_ptr`. It must be destroyed before the screen, which would
    // otherwise delete it too; declaring it after `screen` keeps that order even on an early
    // return.
    auto firstPanel = std::make_unique<QObject>(screen.get());
    auto* secondPanel = new QObject(screen.get());

    size_t seenByFirst = 0;
    size_t seenBySecond = 0;
    auto* mine = share->get(clients, &ClientRepository::watchAll);
    mine->listen(firstPanel.get(), [&](const Watch<std::vector<Client>>& w) {
        seenByFirst = w.hasData() ? w.value().size() : 0;
    });
    auto* theirs = share->get(clients, &ClientRepository::watchAll);
    ASSERT_EQ(theirs, mine);
    theirs->listen(secondPanel, [&](const Watch<std::vector<Client>>& w) {
        seenBySecond = w.hasData() ? w.value().size() : 0;
    });
    f.addClient(QStringLiteral("c1"));
    ASSERT_TRUE(waitUntil([&] { return seenByFirst == 1 && seenBySecond == 1; }));

    // A panel that goes away takes only its own listener.
    firstPanel.reset();
    f.addClient(QStringLiteral("c2"));
    // Waiting for the second panel proves that the change was delivered, so the first panel's
    // count staying at 1 means its listener is gone.
    ASSERT_TRUE(waitUntil([&] { return seenBySecond == 2; }));
    EXPECT_EQ(seenByFirst, 1u);

    // A QPointer turns null when its object is destroyed, so the watch's end can be checked
    // without touching freed memory.
    QPointer<WatchBase> watch(mine);
    screen.reset();
    EXPECT_TRUE(watch.isNull());
}
