#pragma once

#include "store/sql/SqlValue.h"
#include "store/sql/SqliteConnection.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

namespace welmora::test {

// A value as plain text: NULL as "", numbers and texts as they are.
inline QString plainText(const store::SqlValue& v)
{
    if (store::isNull(v)) {
        return {};
    }
    if (const auto* s = std::get_if<QString>(&v)) {
        return *s;
    }
    return store::describeSqlValue(v);
}

// Rows as "a|b|c" lines.
inline QStringList joinRows(const store::SqlRows& rows)
{
    QStringList lines;
    for (const store::SqlRow& row : rows) {
        QStringList cells;
        for (const store::SqlValue& v : row.values()) {
            cells << plainText(v);
        }
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

// Direct access to a database file from the test's thread, beside any worker.
// Careful: a missing file is created.
inline store::SqlRows queryFile(const QString& path, const QString& sql,
                                const store::SqlArgs& args = {})
{
    store::SqliteConnection c(path);
    return c.query(sql, args);
}

inline void execFile(const QString& path, const QString& script)
{
    store::SqliteConnection c(path);
    c.executeScript(script);
}

// Every row of sqlite_master as "type|name|tbl_name|sql", in storage order.
inline QStringList schemaOfFile(const QString& path)
{
    return joinRows(
        queryFile(path, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                       "ORDER BY rowid")));
}

// Every file and folder below `root` with its content (folders as "<dir>").
inline QMap<QString, QByteArray> snapshotTree(const QString& root)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            tree.insert(rel, QByteArrayLiteral("<dir>"));
        } else {
            QFile f(path);
            tree.insert(
                rel, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<unreadable>"));
        }
    }
    return tree;
}

}  // namespace welmora::test
