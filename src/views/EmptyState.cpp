/*
 * Builds a centred placeholder: a framed icon, a title, a muted message and optionally an action
 * widget below them. The constructor arranges everything in one column of limited width, and the
 * icon frame paints itself.
 */
#include "views/EmptyState.h"

#include "views/Theme.h"
#include "views/ThemeColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace welmora::views {

namespace {

class EmptyIconBox : public QWidget {
  public:
    EmptyIconBox(icons::Glyph glyph, QWidget* parent) : QWidget(parent), glyph_(glyph) {
        setFixedSize(56, 56);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        // A one-pixel pen is centred on its path. Moving the path in by half a pixel makes the
        // stroke cover whole pixels, here 0 to 1 at the left edge and 55 to 56 at the right.
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        p.fillPath(box, theme::colors::card);
        p.setPen(QPen(theme::colors::border, 1));
        p.drawPath(box);
        // 15 + 26 + 15 = 56, so the glyph sits in the middle of the box.
        icons::paint(p, QRectF(15, 15, 26, 26), glyph_, theme::colors::textSecondary);
    }

  private:
    icons::Glyph glyph_;
};

}  // namespace

EmptyState::EmptyState(icons::Glyph glyph, const QString& title, const QString& message,
                       QWidget* action, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("emptyState"));
    // Centred both ways by stretches, so that the wrapped texts get their height.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 24, 16, 24);
    auto* row = new QHBoxLayout;
    auto* column = new QWidget(this);
    column->setMaximumWidth(420);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addStretch(1);
    // The factor 1000 against 1 and 1 gives the column nearly all the width until its maximum
    // stops it. With 1002 pixels available its share would be 1000, but it is held at 420 and the
    // stretches divide the other 582.
    row->addWidget(column, 1000);
    row->addStretch(1);
    outer->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new EmptyIconBox(glyph, column), 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    title_ = theme::makeLabel(title, theme::TextRole::titleLarge, column);
    title_->setObjectName(QStringLiteral("emptyTitle"));
    title_->setAlignment(Qt::AlignHCenter);
    title_->setWordWrap(true);
    layout->addWidget(title_);
    layout->addSpacing(6);
    message_ = theme::makeLabel(message, theme::TextRole::bodyMedium, column);
    message_->setObjectName(QStringLiteral("emptyMessage"));
    theme::setTone(message_, "muted");
    message_->setAlignment(Qt::AlignHCenter);
    message_->setWordWrap(true);
    layout->addWidget(message_);
    // Adding the action to the layout makes it a child of the column, so it is deleted with this
    // widget. Without an action no extra gap is left.
    if (action) {
        layout->addSpacing(16);
        layout->addWidget(action, 0, Qt::AlignHCenter);
    }
}

}  // namespace welmora::views
