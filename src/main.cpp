/*
 * Starts the Qt application, sets its names, shows one empty main window and returns the event
 * loop's exit code.
 */
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Welmora"));
    QApplication::setApplicationName(QStringLiteral("Welmora"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Welmora — protokoły wydania i zwrotu"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
