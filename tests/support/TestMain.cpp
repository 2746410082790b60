#include <gtest/gtest.h>

#include "app/ErrorHandlers.h"
#include "app/SyncPageSource.h"
#include "services/AppServices.h"
#include "sync/core/SyncRepository.h"
#include "sync/ui/SyncPage.h"
#include "views/theme/UiFont.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    welmora::app::WelmoraApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("WelmoraTests"));
    QApplication::setApplicationName(QStringLiteral("WelmoraTests"));
    // Every layout test measures text in the same font, whatever fonts the
    // machine has: the bundled one the program falls back to.
    welmora::views::theme::useUiFamily(welmora::views::theme::bundledUiFamily());
    // The tests link the sync page itself; the module is loaded by the
    // program (tests/app/SyncModuleProbe.cpp).
    welmora::app::setSyncPageFactory([](welmora::services::AppServices& services,
                                        welmora::store::Database& database,
                                        QWidget* parent) -> QWidget* {
        return new welmora::sync::SyncPage(
            services,
            welmora::sync::syncRepositoryOver(database, services.seams.dataDir, services.clock),
            parent);
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
