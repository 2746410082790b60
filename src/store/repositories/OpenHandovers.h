#pragma once

#include "store/records/ChangedRows.h"
#include "store/records/Records.h"

#include <vector>

namespace welmora::store {

class SqliteConnection;

// Negative when `a` comes before `b` among the open handovers: those with an
// expected return first, earliest due first; then the others, most recently
// closed first. Ties fall back on the closing moment and then the id, so the
// order is always the same.
int compareOpenHandovers(const Protocol& a, const Protocol& b);
// The closed handovers among `live` (the protocols that are not deleted; a
// deleted one given all the same is left out) that no return in it names,
// sorted by compareOpenHandovers.
std::vector<Protocol> selectOpenHandovers(const std::vector<Protocol>& live);

// Makes the connection's set of open handovers (temp.open_handovers) when it
// has none yet: all of it or nothing. Runs on the database worker.
void ensureOpenSet(SqliteConnection& c);
// The open handovers read from that set, in compareOpenHandovers order.
ChangedRowsList<Protocol>::Queries openHandoverQueries();

}  // namespace welmora::store
