#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace welmora::settings::detail {

// The live paths of the support directory that a restore works on.
struct LivePaths {
    QString root;
    QString database;
    QString photos;
    QString branding;
    QString pending;
    QString journal;
    QString backupNote;

    // The live path of the entry "app.db", "photos" or "branding".
    QString pathOf(const QString& name) const;
};

// The text of "restore-pending.txt": the moment, the backup's folder, the
// number of restored photo files, one a line.
QByteArray pendingContent(const QString& momentUtc, const QString& folder, qint64 photoFiles);

// The swap journal: which entries are swapped, in which order, which of them
// had live data before, and the pending note to write once all are in.
struct SwapJournal {
    bool rollingBack = false;
    QString momentUtc;
    QString source;
    qint64 photoFiles = 0;
    QStringList entries;    // in swap order
    QSet<QString> hadLive;  // entries whose live data is moved aside

    QByteArray text() const;
    // None for a text that is not a journal of this form (an unknown first
    // line or state, a missing line, an entry that is not one of a backup's).
    static std::optional<SwapJournal> parse(const QByteArray& content);
};

}  // namespace welmora::settings::detail
