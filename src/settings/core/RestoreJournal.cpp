/*
 * Turns the state of a restore's swap into text and back, so that recoverRestore can finish or
 * undo a swap that was cut short. text() writes five fixed lines, then one line for each entry in
 * swap order. parse() must accept exactly what text() writes, so the two change together.
 */
#include "settings/core/RestoreJournal.h"

#include "settings/core/BackupFiles.h"

namespace welmora::settings::detail {

QString LivePaths::pathOf(const QString& name) const
{
    if (name == kDatabaseName) {
        return database;
    }
    // An unknown name is not reported: it gets the branding path.
    return name == kPhotosName ? photos : branding;
}

QByteArray pendingContent(const QString& momentUtc, const QString& folder, qint64 photoFiles)
{
    return (momentUtc + QLatin1Char('\n') + folder + QLatin1Char('\n') +
            QString::number(photoFiles))
        .toUtf8();
}

QByteArray SwapJournal::text() const
{
    QStringList lines{QStringLiteral("welmora-restore-swap 1"),
                      rollingBack ? QStringLiteral("undo") : QStringLiteral("swap"), momentUtc,
                      source, QString::number(photoFiles)};
    for (const QString& entry : entries) {
        // With photos live before and no branding, this gives "photos old" and "branding new";
        // undoSwap brings earlier data back only for "old".
        lines << entry +
                     (hadLive.contains(entry) ? QStringLiteral(" old") : QStringLiteral(" new"));
    }
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

std::optional<SwapJournal> SwapJournal::parse(const QByteArray& content)
{
    QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));
    // text() ends in a line break, so the split leaves an empty last element that would fail as an
    // entry.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    if (lines.size() < 5 || lines[0] != u"welmora-restore-swap 1" ||
        (lines[1] != u"swap" && lines[1] != u"undo")) {
        return std::nullopt;
    }
    SwapJournal journal;
    journal.rollingBack = lines[1] == u"undo";
    journal.momentUtc = lines[2];
    journal.source = lines[3];
    // A count that is not a number reads as 0 and does not reject the journal.
    journal.photoFiles = lines[4].toLongLong();
    for (qsizetype i = 5; i < lines.size(); ++i) {
        const QStringList parts = lines[i].split(QLatin1Char(' '));
        if (parts.size() != 2 || !backupEntries().contains(parts[0]) ||
            (parts[1] != u"old" && parts[1] != u"new")) {
            return std::nullopt;
        }
        journal.entries << parts[0];
        if (parts[1] == u"old") {
            journal.hadLive.insert(parts[0]);
        }
    }
    return journal;
}

}  // namespace welmora::settings::detail
