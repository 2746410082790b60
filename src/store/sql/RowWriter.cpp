/*
 * Builds and runs INSERT, UPDATE and upsert statements from RowValues. Each path checks the values
 * with ensureValid() first, then builds the SQL text and its argument list side by side, and
 * passes both to the executor with the table's name, so that its watchers can be told. The
 * arguments must stand in the order of the question marks in the text, which decides the order of
 * the steps below.
 */
#include "store/sql/RowWriter.h"

#include <optional>
#include <stdexcept>

namespace welmora::store {
namespace {

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

struct Statement {
    QString sql;
    SqlArgs args;
};

// Column names come from the table definition, values are bound.
Statement insertStatement(const RowValues& values)
{
    const QString table = quoted(values.table().sqlName);
    ColumnValues columns = values.columnValues();
    // An INSERT with an empty column list is not valid SQL, hence the separate form.
    if (columns.empty()) {
        return {QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table), {}};
    }
    QStringList names;
    QStringList marks;
    Statement statement;
    for (auto& [name, value] : columns) {
        names << quoted(name);
        marks << QStringLiteral("?");
        statement.args.push_back(std::move(value));
    }
    statement.sql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    return statement;
}

// "a" = ?, "b" = ? with the values appended to `args`.
QString assignments(ColumnValues columns, SqlArgs& args)
{
    QStringList parts;
    for (auto& [name, value] : columns) {
        parts << quoted(name) + QStringLiteral(" = ?");
        args.push_back(std::move(value));
    }
    return parts.join(QStringLiteral(", "));
}

QCoro::Task<void> upsert(Executor& executor, RowValues insertSet,
                         std::optional<RowValues> updateSet)
{
    ensureValid(insertSet, true);
    // An update set equal to the insert set counts as none: the excluded form below does the same
    // without binding the values twice.
    const bool ownUpdate = updateSet && !(*updateSet == insertSet);
    if (ownUpdate) {
        ensureValid(*updateSet, false);
    }
    const TableDef& table = insertSet.table();
    const QStringList key = table.primaryKey();

    Statement statement = insertStatement(insertSet);
    QString set;
    if (ownUpdate) {
        // These marks follow those of VALUES, so their values go to the end of the same list:
        // inserting id and name with an update of name binds id, name, name.
        set = assignments(updateSet->columnValues(), statement.args);
    } else {
        // Every inserted column takes the rejected row's value.
        QStringList parts;
        for (const auto& [name, value] : insertSet.columnValues()) {
            // Key columns are left out because they already match the existing row; for id and
            // name only "name" = excluded."name" remains.
            if (!key.contains(name)) {
                parts << quoted(name) + QStringLiteral(" = excluded.") + quoted(name);
            }
        }
        set = parts.join(QStringLiteral(", "));
    }
    QStringList keyColumns;
    for (const QString& column : key) {
        keyColumns << quoted(column);
    }
    // Only a clash on the primary key is handled; breaking another unique constraint still fails
    // the statement.
    statement.sql +=
        QStringLiteral(" ON CONFLICT (%1) DO ").arg(keyColumns.join(QStringLiteral(", ")));
    // The set is empty when the row has key columns alone; UPDATE SET with nothing after it would
    // not parse, so the existing row is left as it is.
    statement.sql +=
        set.isEmpty() ? QStringLiteral("NOTHING") : QStringLiteral("UPDATE SET ") + set;

    QStringList changed{table.sqlName};
    qint64 count = co_await executor.execute(std::move(statement.sql), std::move(statement.args),
                                             std::move(changed));
    Q_UNUSED(count);
}

}  // namespace

QCoro::Task<void> insertRow(Executor& executor, RowValues values)
{
    ensureValid(values, true);
    Statement statement = insertStatement(values);
    QStringList changed{values.table().sqlName};
    qint64 count = co_await executor.execute(std::move(statement.sql), std::move(statement.args),
                                             std::move(changed));
    Q_UNUSED(count);
}

QCoro::Task<qint64> updateRows(Executor& executor, RowValues values, QString where,
                               SqlArgs whereArgs)
{
    ensureValid(values, false);
    ColumnValues columns = values.columnValues();
    // With nothing to set, this returns 0 without a statement, even if the filter is blank too.
    if (columns.empty()) {
        co_return 0;
    }
    // A caller who means every row has to say so with a condition that is true for all of them.
    if (where.trimmed().isEmpty()) {
        throw std::invalid_argument("updateRows needs a filter");
    }
    SqlArgs args;
    const QString set = assignments(std::move(columns), args);
    // The filter's marks come after those of SET, so its values go last: two columns and "id = ?"
    // make the id the third argument.
    args.insert(args.end(), std::make_move_iterator(whereArgs.begin()),
                std::make_move_iterator(whereArgs.end()));
    // One arg() call with three strings fills the places in a single pass, so a filter that
    // contains text like %1 is kept as written; chained calls would replace it.
    QString sql =
        QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(quoted(values.table().sqlName), set, where);
    QStringList changed{values.table().sqlName};
    qint64 count = co_await executor.execute(std::move(sql), std::move(args), std::move(changed));
    co_return count;
}

QCoro::Task<void> upsertRow(Executor& executor, RowValues insertSet)
{
    // The values move into the task that upsert() returns, but the executor is held by reference
    // and must outlive it.
    return upsert(executor, std::move(insertSet), std::nullopt);
}

QCoro::Task<void> upsertRow(Executor& executor, RowValues insertSet, RowValues updateSet)
{
    return upsert(executor, std::move(insertSet), std::move(updateSet));
}

}  // namespace welmora::store
