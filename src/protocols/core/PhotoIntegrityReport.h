#pragma once

#include "store/records/Enums.h"
#include "store/records/Records.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace welmora::protocols {

// For each photo of a protocol (by id), how its file compares with the hash
// stored when it was added.
class PhotoIntegrityReport {
public:
    PhotoIntegrityReport() = default;
    explicit PhotoIntegrityReport(std::map<QString, store::PhotoIntegrity> entries)
        : entries_(std::move(entries))
    {
    }

    const std::map<QString, store::PhotoIntegrity>& entries() const { return entries_; }
    void set(const QString& photoId, store::PhotoIntegrity integrity)
    {
        entries_[photoId] = integrity;
    }
    // The photo's entry, or ok when the report has none.
    store::PhotoIntegrity of(const QString& photoId) const;

    int missingCount() const;
    int changedCount() const;
    bool isClean() const { return missingCount() == 0 && changedCount() == 0; }
    // "2 pliki zostały zmienione od importu, 1 pliku nie ma na dysku"; none
    // when clean. A file counts as changed when it no longer matches the hash
    // taken when it was added to the protocol.
    std::optional<QString> summary() const;

    bool operator==(const PhotoIntegrityReport&) const = default;

private:
    std::map<QString, store::PhotoIntegrity> entries_;
};

// "zdjęcie 3 (Lewy bok)": a photo by its place among the protocol's photos
// (from 1, oldest first, as the PDF numbers them) and its angle.
QString photoEvidenceName(int number, store::PhotoAngle angle);
// For every photo of `photos` whose file is not ok, in list order: its name
// and what is wrong, "zdjęcie 3 (Lewy bok) — plik zmieniony" or
// "zdjęcie 5 (Tył) — brak pliku".
QStringList failedPhotoNames(const std::vector<store::Photo>& photos,
                             const PhotoIntegrityReport& report);
// Why the closing stopped on these photos and what the user can do.
QString brokenPhotoEvidenceText(const QStringList& photoNames);

}  // namespace welmora::protocols
