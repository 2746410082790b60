/*
 * Draws one selectable row of a picker and reports a click on it. The first item decides between
 * the plate look and the avatar look, and the layout built for it stays. Later items pass through
 * setItem(), which replaces the leading widget only if its content changed and then lets
 * showTexts() refill the labels. Highlight and hover share one background, painted in
 * paintEvent().
 */
#include "protocols/ui/PickerOptionRow.h"

#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/InitialsAvatar.h"
#include "views/widgets/RegistrationPlateBadge.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace welmora::protocols {

namespace c = views::theme::colors;

PickerOptionRow::PickerOptionRow(const PickerItem& item, QWidget* parent)
    : QWidget(parent), item_(item), plate_(!item.plate.isEmpty())
{
    setObjectName(QStringLiteral("pickerOption"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse() test in
    // paintEvent() depends on.
    setAttribute(Qt::WA_Hover);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(10, 6, 10, 6);
    row_->setSpacing(10);
    leading_ = makeLeading();
    row_->addWidget(leading_);
    text_ = new views::ElidedLabel;
    text_->setObjectName(QStringLiteral("pickerOptionText"));
    if (plate_) {
        row_->addWidget(text_, 1);
    } else {
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        text_->setFont(views::theme::fontPx(13.5, QFont::DemiBold));
        texts->addWidget(text_);
        subtitle_ = new views::ElidedLabel;
        subtitle_->setColor(c::textSecondary);
        texts->addWidget(subtitle_);
        row_->addLayout(texts, 1);
    }
    showTexts();
}

QWidget* PickerOptionRow::makeLeading() const
{
    if (plate_) {
        return new views::RegistrationPlateBadge(item_.plate, true);
    }
    return new views::InitialsAvatar(item_.label, 30);
}

void PickerOptionRow::setItem(const PickerItem& item)
{
    if (item == item_) {
        return;
    }
    // Compared before item_ changes. A plate row ignores a new label here, and an avatar row looks
    // at nothing else.
    const bool newLeading = plate_ ? item.plate != item_.plate : item.label != item_.label;
    item_ = item;
    if (newLeading) {
        // A plate or an avatar draws what it was made with; the new one takes its place.
        QWidget* leading = makeLeading();
        // replaceWidget() returns the old layout item, now owned by the caller, and leaves the old
        // widget alive, so each is deleted on its own.
        delete row_->replaceWidget(leading_, leading);
        delete leading_;
        leading_ = leading;
        leading_->show();
    }
    showTexts();
}

void PickerOptionRow::showTexts()
{
    // Only rows without a plate have subtitle_; for plate rows it is null, and text_ carries the
    // subtitle instead.
    if (!plate_) {
        text_->setText(item_.label);
        subtitle_->setText(item_.subtitle);
        subtitle_->setVisible(!item_.subtitle.isEmpty());
        return;
    }
    const bool missing = item_.subtitle.isEmpty();
    text_->setText(missing ? QStringLiteral("Marka i model nieuzupełnione") : item_.subtitle);
    QFont font;
    if (missing) {
        font = text_->font();
        font.setItalic(true);
    }
    // A default font takes everything from the row again.
    text_->setFont(font);
    text_->setColor(missing ? c::textMuted : QColor());
}

void PickerOptionRow::setHighlighted(bool on)
{
    if (highlighted_ != on) {
        highlighted_ = on;
        update();
    }
}

void PickerOptionRow::paintEvent(QPaintEvent*)
{
    if (highlighted_ || underMouse()) {
        QPainter p(this);
        p.fillRect(rect(), c::accentContainer);
    }
}

void PickerOptionRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the row that was pressed, even when the pointer has been dragged off
    // it. Such a release picks nothing.
    if (rect().contains(event->position().toPoint())) {
        // After the click is done with this row: the choice closes the panel
        // that holds it.
        QMetaObject::invokeMethod(this, &PickerOptionRow::picked, Qt::QueuedConnection);
    }
}

}  // namespace welmora::protocols
