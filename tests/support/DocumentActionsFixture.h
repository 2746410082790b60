#pragma once

#include "services/AppServices.h"
#include "store/platform/Clock.h"
#include "store/schema/AppDatabase.h"
#include "support/FakeSeams.h"
#include "support/MemorySecretStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

namespace welmora::test {

// The services over a temporary support directory with a recording viewer
// and share seam, and a shown widget standing for the screen that acts.
class DocumentActionsFixture : public ::testing::Test {
protected:
    struct NoMarker final : store::FirstProtocolMarker {
        QCoro::Task<void> markFirstProtocolOnce() override { co_return; }
    };

    DocumentActionsFixture()
    {
        screen->resize(800, 600);
        screen->show();
    }

    TempDataDir dir;
    std::shared_ptr<FakeDocumentOpener> opener = std::make_shared<FakeDocumentOpener>();
    std::shared_ptr<FakeDocumentSharer> sharer = std::make_shared<FakeDocumentSharer>();
    NoMarker marker;
    store::AppDatabase db{dir.dataDir()};
    services::AppServices services{
        db,
        services::AppSeams{dir.dataDir(), std::make_shared<store::UtcClock>(),
                           std::make_shared<MemorySecretStore>(),
                           std::make_shared<FakeFileDialogs>(), opener,
                           std::make_shared<FakeAppExit>(), sharer},
        marker};
    std::unique_ptr<QWidget> screen = std::make_unique<QWidget>();
};

}  // namespace welmora::test
