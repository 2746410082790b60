#include "FirstShownWindow.h"

#include <QApplication>
#include <QWidget>

// An empty Qt window, started and timed the same way as the program.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Welmora"));
    QApplication::setApplicationName(QStringLiteral("Welmora"));
    welmora::bench::FirstShownWindow probe;
    app.installEventFilter(&probe);

    QWidget window;
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
