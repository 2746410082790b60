#pragma once

#include "store/records/Companions.h"
#include "store/records/Records.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace welmora::store {

class Database;
class Executor;

// The one company profile of the program: the row "default" of
// `company_profiles`, read by the settings page, the seal chain and the PDF.
class CompanyProfileRepository {
public:
    static inline const QString kId = QStringLiteral("default");

    explicit CompanyProfileRepository(Database& db);

    // The profile, or none before it was first saved.
    QCoro::Task<std::optional<CompanyProfile>> get();
    // The same, read through `executor` (inside the caller's transaction).
    static QCoro::Task<std::optional<CompanyProfile>> get(Executor& executor);

    // Writes the row "default": inserted the first time, replaced after.
    // `row` leaves the id out or sets it to "default".
    QCoro::Task<void> save(CompanyProfilesCompanion row);

private:
    Database& db_;
};

}  // namespace welmora::store
