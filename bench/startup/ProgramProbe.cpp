/*
 * Runs the production start-up under an event filter that reports the first exposed window and
 * then makes the event loop quit.
 */
#include "FirstShownWindow.h"

#include "app/ErrorHandlers.h"
#include "app/FontConfigWarmUp.h"
#include "app/ProductionSeams.h"
#include "app/Startup.h"

// The program as src/main.cpp starts it, ended at its first shown window.
int main(int argc, char** argv)
{
    const welmora::app::FontConfigWarmUp fonts;
    welmora::app::WelmoraApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Welmora"));
    QApplication::setApplicationName(QStringLiteral("Welmora"));
    welmora::bench::FirstShownWindow probe;
    // Installed before the program is run, because an expose delivered earlier would go unseen.
    app.installEventFilter(&probe);

    welmora::app::Program program;
    welmora::app::runGuarded(program, welmora::app::productionSeams());
    return app.exec();
}
