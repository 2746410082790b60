/*
 * Draws a round damage pin with the letter of its kind, and wraps that drawing in a button.
 * paintDamagePin() does the painting on whatever painter it is given, while DamageMarkerPin calls
 * it from paintEvent() and adds the focus ring on top. Kind and origin are fixed at construction,
 * so a changed marker needs a new pin.
 */
#include "protocols/ui/DamageMarkerPin.h"

#include "protocols/core/DamageGeometry.h"
#include "protocols/core/DamageVocabulary.h"
#include "views/theme/FocusRing.h"
#include "views/theme/Theme.h"

#include <QPainter>

namespace welmora::protocols {

namespace {

const QColor kDraftRed{0xDC, 0x26, 0x26};
const QColor kIssueGrey{0x8A, 0x93, 0xA3};

}  // namespace

void paintDamagePin(QPainter& painter, const QRectF& box, store::DamageKind kind, bool fromIssue)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The disc with its 2 px border fills the square; a faint copy a little
    // lower gives the drop shadow.
    const QRectF disc = box.adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawEllipse(disc.translated(0, 1.2));
    painter.setBrush(fromIssue ? kIssueGrey : kDraftRed);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawEllipse(disc);

    painter.setPen(Qt::white);
    painter.setFont(views::theme::fontPx(12 / 0.75, QFont::Bold));
    painter.drawText(disc, Qt::AlignCenter, damageKindLetter(kind));
    painter.restore();
}

DamageMarkerPin::DamageMarkerPin(store::DamageKind kind, bool fromIssue, bool tappable,
                                 QWidget* parent)
    : QAbstractButton(parent), kind_(kind), fromIssue_(fromIssue)
{
    setObjectName(fromIssue ? QStringLiteral("damageIssuePin") : QStringLiteral("damagePin"));
    // The painted letter is not readable by assistive tools, so the full label goes into the
    // accessible name.
    QString name = damageKindLabel(kind);
    if (fromIssue) {
        name += QStringLiteral(", z protokołu wydania");
    }
    setAccessibleName(name);
    setToolTip(name);
    setFixedSize(static_cast<int>(kPinSize), static_cast<int>(kPinSize));
    if (tappable) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    } else {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

QSize DamageMarkerPin::sizeHint() const
{
    return {static_cast<int>(kPinSize), static_cast<int>(kPinSize)};
}

void DamageMarkerPin::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintDamagePin(p, QRectF(rect()), kind_, fromIssue_);
    if (views::showsFocusRing(this)) {
        // Needed again, as paintDamagePin() restored the painter to its state before the call. The
        // ring then runs along the same circle as the white border and covers it.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x3B, 0x82, 0xF6), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

}  // namespace welmora::protocols
