#pragma once

#include "store/files/DataDir.h"

#include <QString>

namespace welmora::settings {

// The company logo's files in the folder "branding" of the support directory.
// A logo that is replaced or removed is never deleted but kept among the
// earlier logos (store/files/EarlierLogos.h), since the seals made under it
// cover its content.
//
// A new logo is stored in two steps around the write of the profile row, so
// that a failure at any point leaves the previous logo in force (see
// docs/settings.md): stage() copies the picked file into the folder first,
// commit() puts it in place once the row points at it, abandon() takes the
// new files away when the row could not be written.
class CompanyLogoFiles {
public:
    explicit CompanyLogoFiles(const store::DataDir& dataDir);

    const QString& folder() const { return folder_; }
    // Where a picked file is stored: "logo" followed by the picked file's
    // extension exactly as written ("logo.png", "logo.JPG", "logo").
    QString storedPathFor(const QString& pickedFile) const;

    struct Staged {
        QString storedPath;        // the final path, as the row stores it
        QString pendingPath;       // the copy that replaces it at commit; empty when placed already
        bool placedEarly = false;  // written to storedPath before the row (it was no current logo)
    };

    // Copies `pickedFile` into the folder. The copy is made before anything
    // in the folder is replaced or deleted, so picking the stored logo itself
    // is safe. When its final name is not the logo in force (`currentFile`,
    // resolved on this computer, may be empty) the copy takes that name at
    // once; otherwise it waits under a temporary name for commit(). Raises
    // FileSystemException; nothing is left behind then.
    Staged stage(const QString& pickedFile, const QString& currentFile) const;
    // After the row was written: the logo in force is kept among the earlier
    // logos and the waiting copy replaces it in one step; then the other logo
    // files move there too (one that cannot be moved now stays and goes at
    // the next save). Raises FileSystemException when keeping or replacing
    // fails; the previous file then stays as it was.
    void commit(const Staged& staged) const;
    // After the row failed: removes what stage() made; the logo in force stays.
    void abandon(const Staged& staged) const noexcept;
    // After the row was written without a logo: every logo file in the folder
    // moves to the earlier logos.
    void removeAll() const noexcept;

private:
    // Moves the files "logo.*" to the earlier logos and removes the temporary
    // copies, except `keep`.
    void removeLogoFilesExcept(const QString& keep) const noexcept;

    store::DataDir dataDir_;
    QString folder_;
};

}  // namespace welmora::settings
