#include "settings/core/CompanyProfileRules.h"

#include "settings/core/CompanyLogoFiles.h"
#include "store/files/StoredPath.h"
#include "store/records/Domain.h"
#include "store/records/UriText.h"
#include "store/repositories/CompanyProfileRepository.h"
#include "store/sql/Background.h"

#include <QRegularExpression>

namespace welmora::settings {
namespace {

bool startsWithScheme(const QString& text)
{
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}

}  // namespace

bool isTaxIdValid(const QString& text)
{
    // A text that is not empty must carry the ten digits: one without any
    // digit is no tax number either.
    if (store::trimmed(text).isEmpty()) {
        return true;
    }
    qsizetype digits = 0;
    for (QChar ch : text) {
        if (ch >= u'0' && ch <= u'9') {
            ++digits;
        }
    }
    return digits == 10;
}

bool isEmailValid(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QString value = store::trimmed(text);
    return value.isEmpty() || pattern.match(value).hasMatch();
}

bool isWebsiteValid(const QString& text)
{
    const std::optional<QString> address = websiteForStorage(text);
    if (!address) {
        return true;
    }
    const std::optional<QUrl> url = store::tryParseUri(*address);
    return url && !url->host().isEmpty() && url->host().contains(QLatin1Char('.'));
}

std::optional<QString> websiteForStorage(const QString& text)
{
    const QString value = store::trimmed(text);
    if (value.isEmpty()) {
        return std::nullopt;
    }
    return startsWithScheme(value) ? value : QStringLiteral("https://") + value;
}

store::CompanyProfilesCompanion companyProfileRow(const std::array<QString, 7>& texts,
                                                  const std::optional<QString>& logoPath,
                                                  const store::DateTime& now)
{
    // The id is left out, so its default "default" applies and the upsert
    // meets the one row there is.
    store::CompanyProfilesCompanion row = store::CompanyProfilesCompanion::insert(now);
    row.setCompanyName(store::trimmed(texts[0]))
        .setAddressLine(store::trimToNull(texts[1]))
        .setTaxId(store::trimToNull(texts[2]))
        .setPhone(store::trimToNull(texts[3]))
        .setEmail(store::trimToNull(texts[4]))
        .setWebsiteUrl(websiteForStorage(texts[5]))
        .setPdfFooterNote(store::trimToNull(texts[6]))
        .setLogoPath(logoPath);
    return row;
}

// Stores the logo and writes the row so that a failure leaves the previous
// logo in force: the new file is staged first, the row written next, and only
// then are old files replaced or deleted. Touches no widget. Returns the
// stored logo path.
QCoro::Task<std::optional<QString>> writeCompanyProfile(store::CompanyProfileRepository& profiles,
                                                        store::DataDir dataDir, store::DateTime now,
                                                        CompanyProfileWrite write)
{
    const CompanyLogoFiles logos(dataDir);
    std::optional<QString> stored = write.shown;
    std::optional<CompanyLogoFiles::Staged> staged;
    bool removing = false;
    if (write.picked) {
        const QString current =
            write.previous ? store::resolveStoredPath(dataDir, *write.previous) : QString();
        auto stage = [logos, picked = *write.picked, current] {
            return logos.stage(picked, current);
        };
        CompanyLogoFiles::Staged result = co_await store::runInBackground(std::move(stage));
        staged = result;
        stored = result.storedPath;
    } else if (!write.shown && write.previous) {
        removing = true;
    }

    std::exception_ptr failure;
    try {
        const store::CompanyProfilesCompanion row = companyProfileRow(write.texts, stored, now);
        co_await profiles.save(row);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (staged) {
            auto undo = [logos, files = *staged] {
                logos.abandon(files);
            };
            co_await store::runInBackground(std::move(undo));
        }
        std::rethrow_exception(failure);
    }
    if (staged) {
        auto commit = [logos, files = *staged] {
            logos.commit(files);
        };
        co_await store::runInBackground(std::move(commit));
    } else if (removing) {
        auto remove = [logos] {
            logos.removeAll();
        };
        co_await store::runInBackground(std::move(remove));
    }
    co_return stored;
}

}  // namespace welmora::settings
