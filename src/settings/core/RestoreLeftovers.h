#pragma once

#include "settings/core/RestoreJournal.h"
#include "store/files/FileOps.h"

#include <atomic>
#include <memory>

namespace welmora::settings::detail {

// The work copies of a restore and the data it replaced, once no swap is
// under way: nothing reads them any more. At once without `stop`, otherwise
// file by file until `stop` is set; what is left then is removed the next time.
void removeRestoreLeftovers(store::FileOps& files, const LivePaths& live,
                            const std::atomic_bool* stop = nullptr);

// The leftovers removed on the removal's thread: nobody waits for them.
void removeRestoreLeftoversLater(std::shared_ptr<store::FileOps> files, const LivePaths& live);

}  // namespace welmora::settings::detail
