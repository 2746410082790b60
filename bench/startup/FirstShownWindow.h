#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace welmora::bench {

// Watches the application for the first window that the platform shows
// (its first expose), then writes "shown <class of its widget>" to standard
// output and ends the program. Both start-up probes use it, so the program
// and the empty window are timed to the same moment.
class FirstShownWindow final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!done_ && event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed()) {
                done_ = true;
                std::printf("shown %s\n", shownWidgetClass());
                std::fflush(stdout);
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static const char* shownWidgetClass()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible()) {
                return widget->metaObject()->className();
            }
        }
        return "?";
    }

    bool done_ = false;
};

}  // namespace welmora::bench
