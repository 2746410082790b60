#include "FirstShownWindow.h"

#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

// An empty Qt window, started and timed the same way as the program. With
// "--label" it holds one line of text: what the first text alone costs (the
// desktop's font configuration and one font).
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Welmora"));
    QApplication::setApplicationName(QStringLiteral("Welmora"));
    welmora::bench::FirstShownWindow probe;
    app.installEventFilter(&probe);

    QWidget window;
    if (QApplication::arguments().contains(QStringLiteral("--label"))) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("Protokoły wydania i zwrotu")));
    }
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
