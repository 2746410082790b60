// The program as src/main.cpp starts it, over a temporary home: the network
// libraries are not loaded when its window first shows, and the sync page,
// built from the module beside it, is the real page and loads them. Run by
// ctest; exits 0 when all of that holds.

#include "FirstFrameProbe.h"
#include "services/Pages.h"
#include "shell/HomeShell.h"
#include "shell/MainWindow.h"

#include <QPushButton>

namespace {

using welmora::test::isLoaded;

class Probe : public welmora::test::FirstFrameProbe {
protected:
    void atFirstFrame() override
    {
        expect(!isLoaded("libQt6Network"), "the network library is loaded at the first frame");
    }

    void afterFirstFrame() override
    {
        QWidget* page = program().mainWindow()->shell()->page(welmora::services::pages::sync);
        expect(page && qstrcmp(page->metaObject()->className(), "welmora::sync::SyncPage") == 0,
               "the sync page is not the module's page");
        expect(page && page->findChild<QPushButton*>(QStringLiteral("stopSyncButton")),
               "the sync page has no stop button");
        expect(isLoaded("libQt6Network"), "the network library is not loaded with the sync page");
    }
};

}  // namespace

int main(int argc, char** argv)
{
    Probe probe;
    return welmora::test::runFirstFrameProbe(argc, argv, probe,
                                             "the sync module loads into the program");
}
