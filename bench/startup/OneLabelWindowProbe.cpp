#include "FirstShownWindow.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

// The empty window with one line of text in it: what the first text alone
// costs (the desktop's font configuration and one font), started and timed
// the same way as the program.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Welmora"));
    QApplication::setApplicationName(QStringLiteral("Welmora"));
    welmora::bench::FirstShownWindow probe;
    app.installEventFilter(&probe);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Protokoły wydania i zwrotu")));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
