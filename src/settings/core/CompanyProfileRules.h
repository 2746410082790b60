#pragma once

#include "store/files/DataDir.h"
#include "store/records/Companions.h"
#include "store/records/DateTime.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <array>
#include <optional>

namespace welmora::store {
class CompanyProfileRepository;
}

namespace welmora::settings {

inline constexpr int kMaxCompanyNameLength = 100;
inline constexpr int kMaxWebsiteLength = 200;
inline constexpr qint64 kMaxLogoBytes = 2 * 1024 * 1024;

// Valid when the trimmed text is empty or holds exactly 10 digits
// (separators and other characters aside).
bool isTaxIdValid(const QString& text);
bool isEmailValid(const QString& text);
// An address with or without "http://"/"https://" whose host has a dot.
bool isWebsiteValid(const QString& text);
// The website as stored: trimmed, "https://" put in front unless it starts
// with "http://" or "https://"; none when empty.
std::optional<QString> websiteForStorage(const QString& text);

// What a save of the company form writes, taken from the form when it starts:
// name, address, tax id, phone, e-mail, website and footer as typed.
struct CompanyProfileWrite {
    std::array<QString, 7> texts;
    std::optional<QString> picked;    // a picked file to store
    std::optional<QString> shown;     // the logo path the form shows
    std::optional<QString> previous;  // the logo path of the row as last loaded or saved
};

// The row of the profile for the texts as typed and the stored logo path.
store::CompanyProfilesCompanion companyProfileRow(const std::array<QString, 7>& texts,
                                                  const std::optional<QString>& logoPath,
                                                  const store::DateTime& now);

// Stores the logo and writes the row so that a failure leaves the previous
// logo in force. Returns the stored logo path.
QCoro::Task<std::optional<QString>> writeCompanyProfile(store::CompanyProfileRepository& profiles,
                                                        store::DataDir dataDir, store::DateTime now,
                                                        CompanyProfileWrite write);

}  // namespace welmora::settings
