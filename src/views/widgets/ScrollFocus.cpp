/*
 * Makes a scroll area a focus stop and lays a child widget over it that draws a rounded outline.
 * The child filters the area's events: a resize refits it, while a focus or dynamic property
 * change also asks showsFocusRing whether it shows and lifts it above its siblings. The area is
 * its parent and deletes it, so makeKeyScrollable hands back no pointer.
 */
#include "views/widgets/ScrollFocus.h"

#include "views/theme/FocusRing.h"
#include "views/theme/ThemeColors.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>

namespace welmora::views {

namespace {

// The ring over a focused scroll area; it follows the area's size and
// shows only while the area shows its focus.
class ScrollFocusRing : public QWidget {
public:
    explicit ScrollFocusRing(QAbstractScrollArea* area) : QWidget(area), area_(area)
    {
        setObjectName(QStringLiteral("scrollFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
        area->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == area_) {
            switch (event->type()) {
            case QEvent::Resize:
                setGeometry(area_->rect());
                break;
            case QEvent::FocusIn:
            case QEvent::FocusOut:
            case QEvent::DynamicPropertyChange:
                setGeometry(area_->rect());
                setVisible(showsFocusRing(area_));
                raise();
                break;
            default:
                break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::colors::accent, 2));
        p.setBrush(Qt::NoBrush);
        // The 2 px pen is centred on its path, so the inset of 1 keeps the whole stroke inside: at
        // a width of 100 the path runs from 1 to 99.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }

private:
    QAbstractScrollArea* area_;
};

}  // namespace

void makeKeyScrollable(QAbstractScrollArea* area, const QString& name)
{
    area->setFocusPolicy(Qt::StrongFocus);
    area->setAccessibleName(name);
    new ScrollFocusRing(area);
}

}  // namespace welmora::views
