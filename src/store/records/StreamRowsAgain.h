#pragma once

#include "store/records/Records.h"

#include <optional>
#include <vector>

namespace welmora::store {

// streamRows for a watch that hands over its previous value (null when it has
// none): none when the rows give exactly the records of `previous` again, in
// the same order; else the records, where a row equal to a previous record
// shares that record's texts. The same records and the same errors as
// streamRows: an unchanged row costs a comparison, not a new allocation of
// each of its texts. Runs where the query runs, on the worker.
//
// Defined for every record type in StreamRowsAgain.cpp.
template <class R>
std::optional<std::vector<R>> streamRowsAgain(SqlRowStream& rows, const std::vector<R>* previous);

}  // namespace welmora::store
