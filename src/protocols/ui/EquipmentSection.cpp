/*
 * Folds a caller's text field under a clickable header, with a chevron that turns along. The event
 * filter catches clicks and keys on the header and calls toggle, which flips the target state and
 * starts an animation. Its values pass through applyOpenness, the one place that sets the
 * chevron's angle and the body's height and visibility. The constructor uses the same path to show
 * the first state without animating.
 */
#include "protocols/ui/EquipmentSection.h"

#include "views/theme/Icons.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/SectionHeader.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace welmora::protocols {

namespace colors = views::theme::colors;

// The header's chevron; it turns by half a turn as the section opens.
class EquipmentChevron : public QWidget {
public:
    explicit EquipmentChevron(QWidget* parent) : QWidget(parent) { setFixedSize(20, 20); }
    void setTurn(qreal turn)
    {
        turn_ = turn;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // QPainter rotates about its origin, so the origin moves to the centre for the turn and
        // back again before the glyph is drawn in ordinary coordinates.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(180.0 * turn_);
        p.translate(-width() / 2.0, -height() / 2.0);
        views::icons::paint(p, QRectF(rect()), views::icons::Glyph::chevronDown,
                            colors::textSecondary);
    }

private:
    qreal turn_ = 0;
};

EquipmentSection::EquipmentSection(QPlainTextEdit* field, QWidget* parent)
    : QWidget(parent),
      field_(field),
      header_(new QWidget(this)),
      chevron_(new EquipmentChevron(header_)),
      body_(new QWidget(this)),
      animation_(new QVariantAnimation(this)),
      expanded_(!field->toPlainText().isEmpty()),
      openness_(expanded_ ? 1 : 0)
{
    setObjectName(QStringLiteral("equipmentSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_->setObjectName(QStringLiteral("equipmentHeader"));
    header_->setCursor(Qt::PointingHandCursor);
    header_->setFocusPolicy(Qt::TabFocus);
    header_->setAccessibleName(QStringLiteral("Wyposażenie"));
    // Its ring shows when the keyboard brings the focus; the transparent
    // border keeps the content still.
    header_->setAttribute(Qt::WA_StyledBackground);
    header_->setStyleSheet(QStringLiteral("#equipmentHeader { border: 2px solid transparent;"
                                          " border-radius: 6px; }"
                                          "#equipmentHeader[focusRing=\"true\"]:focus {"
                                          " border-color: %1; }")
                               .arg(colors::accent.name()));
    // The header is a plain QWidget without click or key handling of its own, so its events are
    // handled in eventFilter.
    header_->installEventFilter(this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 4, 0, 4);
    auto* title = new views::SectionHeader(
        views::icons::Glyph::clipboard, QStringLiteral("Wyposażenie"),
        QStringLiteral("Sprawdź kompletność wyposażenia pojazdu."), nullptr, header_);
    // Clicks on the title must reach the header beneath it, where the filter listens.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(title, 1);
    row->addWidget(chevron_);
    column->addWidget(header_);

    auto* inner = new QVBoxLayout(body_);
    inner->setContentsMargins(0, 12, 0, 0);
    // As a child of body_, the field is clipped and hidden with it while its text stays untouched,
    // and it is destroyed with it too.
    field_->setParent(body_);
    inner->addWidget(field_);
    column->addWidget(body_);

    animation_->setDuration(140);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The curve sets off quickly and slows down into the end.
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    animation_->setEasingCurve(curve);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyOpenness(value.toReal()); });
    // This has to follow the creation of the body's layout, because applyOpenness asks that layout
    // for its height.
    applyOpenness(openness_);
}

void EquipmentSection::toggle()
{
    // expanded_ names the state being moved to, not what is on screen. A second toggle in mid-run
    // therefore turns back from the current openness_.
    expanded_ = !expanded_;
    animation_->stop();
    animation_->setStartValue(openness_);
    animation_->setEndValue(expanded_ ? 1.0 : 0.0);
    animation_->start();
}

void EquipmentSection::applyOpenness(qreal openness)
{
    openness_ = openness;
    chevron_->setTurn(openness);
    // The full height is measured again at every step, so a changed size hint is picked up. With a
    // hint of 112 and an openness of 0.5, the body may be 56 high.
    const int full = body_->layout()->sizeHint().height();
    body_->setMaximumHeight(static_cast<int>(full * openness));
    // A height of 0 alone would leave the field reachable by Tab; hiding the body takes it out of
    // the focus chain.
    body_->setVisible(openness > 0);
}

bool EquipmentSection::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the click or key. Other events, such as Tab, go on to the base class
    // and keep their usual effect.
    if (watched == header_) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            toggle();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                toggle();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace welmora::protocols
