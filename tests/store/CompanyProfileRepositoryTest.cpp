/*
 * Runs the company profile repository and the by-id lookup helpers against a fresh
 * RepositoryFixture database per test. Saves go through the repository and are checked both by
 * reading back through it and by counting raw rows, while the lookup test prepares its deleted row
 * with plain SQL.
 */
#include "store/repositories/CompanyProfileRepository.h"
#include "store/repositories/ProtocolRepository.h"
#include "store/sql/RecordQueries.h"
#include "support/Printers.h"
#include "support/RepositoryFixture.h"

#include <gtest/gtest.h>

using namespace welmora::store;
using welmora::test::await;

namespace {

CompanyProfilesCompanion profileNamed(const QString& name, const DateTime& at)
{
    CompanyProfilesCompanion row = CompanyProfilesCompanion::insert(at);
    row.setCompanyName(name);
    return row;
}

}  // namespace

TEST(CompanyProfileRepository, HoldsOneRowThatASaveReplaces)
{
    welmora::test::RepositoryFixture f;
    CompanyProfileRepository profiles(f.db);
    EXPECT_FALSE(await(profiles.get()));

    await(profiles.save(profileNamed(QStringLiteral("Serwis Nowak"), f.clock.now())));
    // A second save with a different name must overwrite the first: both land on kId, although
    // profileNamed is given no id, so the raw select below finds 1 row, not 2.
    await(profiles.save(profileNamed(QStringLiteral("Serwis Nowak i Syn"), f.clock.now())));

    const std::optional<CompanyProfile> stored = await(profiles.get());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->id(), CompanyProfileRepository::kId);
    EXPECT_EQ(stored->companyName(), QStringLiteral("Serwis Nowak i Syn"));
    EXPECT_EQ(await(f.db.select(QStringLiteral("SELECT id FROM company_profiles"))).size(), 1u);
}

TEST(RecordById, FindsDeletedRowsUnlessLiveOnlyAndRequiresWithTheCallersMessage)
{
    welmora::test::RepositoryFixture f;
    f.addClient(QStringLiteral("c1"));
    // Marks the row directly in SQL, so the lookups below depend only on the stored flag.
    await(f.db.execute(QStringLiteral("UPDATE clients SET is_deleted = 1 WHERE id = 'c1'"), {},
                       {QStringLiteral("clients")}));

    EXPECT_TRUE(await(findById<Client>(f.db, QStringLiteral("c1"))));
    EXPECT_FALSE(await(findById<Client>(f.db, QStringLiteral("c1"), true)));
    EXPECT_FALSE(await(findById<Client>(f.db, QStringLiteral("c2"))));

    try {
        await(requireById<Client>(f.db, QStringLiteral("c2"),
                                  QStringLiteral("Klient c2 nie istnieje.")));
        // Reached only if requireById returns normally, which would otherwise let the test pass
        // without checking anything.
        FAIL() << "no refusal";
    } catch (const DomainValidationException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Klient c2 nie istnieje."));
    }
}
