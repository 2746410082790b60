#pragma once

#include "store/records/Records.h"
#include "store/sql/SqliteConnection.h"

#include <QStringList>

namespace welmora::test {

// A bare `protocols` table with the record's columns, no constraints.
inline void createBareProtocolsTable(store::SqliteConnection& c)
{
    QStringList names;
    for (const store::ColumnDef& column : store::Protocol::table().columns) {
        names << column.sqlName;
    }
    c.executeScript(QStringLiteral("CREATE TABLE protocols (%1)").arg(names.join(u',')));
}

// Four live protocols, newest first: p1, ż2 (an id outside ASCII), p3, p4.
inline QString fourProtocolRows()
{
    return QStringLiteral(
        "INSERT INTO protocols VALUES "
        "('p1', 40, 40, 1, 'local', 0, 'v1', 'c1', 'issue', 'draft', 'WYD/1', NULL, 100, '1/2', "
        "'Gaśnica', 'rysa', NULL, NULL, NULL, NULL),"
        "('ż2', 30, 30, 1, 'local', 0, 'v1', 'c1', 'issue', 'finalized', 'WYD/2', NULL, 200, NULL, "
        "NULL, NULL, 99, 'podpis.png', 'p.pdf', 31),"
        "('p3', 20, 20, 1, 'local', 0, 'v2', 'c2', 'return_', 'finalized', 'ZWR/1', 'ż2', 300, "
        "'3/4', 'Trójkąt', NULL, NULL, 's.png', 'z.pdf', 21),"
        "('p4', 10, 10, 1, 'local', 0, 'v2', 'c2', 'issue', 'draft', 'WYD/3', NULL, NULL, NULL, "
        "NULL, NULL, NULL, NULL, NULL, NULL)");
}

}  // namespace welmora::test
