/*
 * Reads and saves the single company profile row, either directly on the database or through a
 * caller's executor; saving is one upsert, so nobody has to check first whether the row exists.
 */
#include "store/repositories/CompanyProfileRepository.h"

#include "store/sql/Database.h"
#include "store/sql/RecordQueries.h"
#include "store/sql/RowWriter.h"

namespace welmora::store {

CompanyProfileRepository::CompanyProfileRepository(Database& db) : db_(db) {}

QCoro::Task<std::optional<CompanyProfile>> CompanyProfileRepository::get()
{
    std::optional<CompanyProfile> profile = co_await get(db_);
    co_return profile;
}

QCoro::Task<std::optional<CompanyProfile>> CompanyProfileRepository::get(Executor& executor)
{
    std::optional<CompanyProfile> profile = co_await findById<CompanyProfile>(executor, kId);
    co_return profile;
}

QCoro::Task<void> CompanyProfileRepository::save(CompanyProfilesCompanion row)
{
    co_await upsertRow(db_, row);
}

}  // namespace welmora::store
