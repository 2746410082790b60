/*
 * A segmented control that picks one damage view and shows a marker count on each segment. The
 * constructor builds the segments in the order of kDamageViews, and setCounts(), setSelected() and
 * the lookups all rely on that order. A click updates the selection first and then emits
 * viewChosen(), so a receiver already reads the new view from selected(). Calling setSelected()
 * directly emits nothing. The segments paint themselves from their checked state and count.
 */
#include "protocols/ui/DamageViewTabs.h"

#include "protocols/core/DamageVocabulary.h"
#include "views/theme/FocusRing.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace welmora::protocols {

namespace colors = views::theme::colors;

namespace {

constexpr int kBadge = 18;
constexpr int kBadgeGap = 6;
constexpr int kPadX = 14;
constexpr int kHeight = 36;

// One segment of the control. Its place (first, middle, last) sets which
// corners are rounded.
class ViewSegment : public QAbstractButton {
public:
    ViewSegment(const QString& label, bool first, bool last, QWidget* parent)
        : QAbstractButton(parent), first_(first), last_(last)
    {
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        // Exclusivity is handled by DamageViewTabs::setSelected(), not by Qt.
        setAutoExclusive(false);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    int count() const { return count_; }
    void setCount(int count)
    {
        if (count != count_) {
            count_ = count;
            // The badge takes part in the width, so the layout must hear of a change as well as
            // the painter.
            updateGeometry();
            update();
        }
    }

    // Sums the same parts that paintEvent() centres. A text 40.2 px wide gives 28 + 41 = 69, and a
    // count above zero adds 6 + 18 for 93 in all.
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(labelFont());
        int width = 2 * kPadX + static_cast<int>(std::ceil(fm.horizontalAdvance(text())));
        if (count_ > 0) {
            width += kBadgeGap + kBadge;
        }
        return {width, kHeight};
    }
    // Equal to the hint, so the layout does not squeeze a segment below its text and badge.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, first_ ? -0.5 : 0.5, -0.5);
        QPainterPath path;
        const qreal radius = 8;
        path.addRoundedRect(r, radius, radius);
        // Square off the inner corners.
        QPainterPath squares;
        if (!first_) {
            squares.addRect(QRectF(r.left(), r.top(), radius, r.height()));
        }
        if (!last_) {
            squares.addRect(QRectF(r.right() - radius, r.top(), radius, r.height()));
        }
        // The union gives one outline. Drawn separately, the squares would leave lines inside the
        // segment; a middle segment ends up as a plain rectangle.
        path = path.united(squares);

        const bool on = isChecked();
        const bool ring = views::showsFocusRing(this);
        p.setPen(QPen(ring ? colors::accent : colors::outlineBorder, ring ? 2 : 1));
        p.setBrush(on ? colors::accentContainer : (underMouse() ? colors::card : colors::surface));
        p.drawPath(path);

        const QFont font = labelFont();
        const QFontMetricsF fm(font);
        const qreal textWidth = fm.horizontalAdvance(text());
        const qreal contentWidth = textWidth + (count_ > 0 ? kBadgeGap + kBadge : 0);
        // Text and badge are centred as one block, so the label moves left when a badge appears.
        qreal x = (width() - contentWidth) / 2;
        p.setFont(font);
        p.setPen(on ? colors::text : colors::textSecondary);
        p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        if (count_ > 0) {
            x += textWidth + kBadgeGap;
            const QRectF badge(x, (height() - kBadge) / 2.0, kBadge, kBadge);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xDC, 0x26, 0x26));
            p.drawEllipse(badge);
            p.setPen(Qt::white);
            p.setFont(views::theme::fontPx(10 / 0.75, QFont::Bold));
            p.drawText(badge, Qt::AlignCenter, QString::number(count_));
        }
    }

private:
    // The checked label is bolder and so can be wider; measuring and painting both go through here
    // to agree on the width.
    QFont labelFont() const
    {
        return views::theme::fontPx(13, isChecked() ? QFont::DemiBold : QFont::Medium);
    }

    bool first_;
    bool last_;
    int count_ = 0;
};

}  // namespace

DamageViewTabs::DamageViewTabs(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("damageViewTabs"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (size_t i = 0; i < kDamageViews.size(); ++i) {
        const store::DamageView view = kDamageViews[i];
        auto* segment =
            new ViewSegment(damageViewLabel(view), i == 0, i + 1 == kDamageViews.size(), this);
        segment->setObjectName(QStringLiteral("damageViewTab_") + store::enumName(view));
        segment->setChecked(view == selected_);
        // clicked is emitted after Qt has toggled the button, so pressing the selected segment
        // unchecks it for a moment. setSelected() checks it again, and viewChosen() is emitted for
        // that press too.
        connect(segment, &QAbstractButton::clicked, this, [this, view] {
            setSelected(view);
            emit viewChosen(view);
        });
        row->addWidget(segment);
        segments_[i] = segment;
    }
}

void DamageViewTabs::setSelected(store::DamageView view)
{
    selected_ = view;
    // Runs over the segments even when the view is unchanged, because the click handler depends on
    // it to restore the checked state. The geometry is refreshed as the font weight follows that
    // state.
    for (size_t i = 0; i < segments_.size(); ++i) {
        segments_[i]->setChecked(kDamageViews[i] == view);
        segments_[i]->updateGeometry();
    }
}

void DamageViewTabs::setCounts(const std::array<int, 5>& counts)
{
    for (size_t i = 0; i < segments_.size(); ++i) {
        static_cast<ViewSegment*>(segments_[i])->setCount(counts[i]);
    }
}

int DamageViewTabs::countOf(store::DamageView view) const
{
    // The enum value serves as the index, so it has to equal the view's position in kDamageViews.
    // The cast holds because the constructor stores only ViewSegment objects.
    return static_cast<ViewSegment*>(segments_[static_cast<size_t>(view)])->count();
}

QAbstractButton* DamageViewTabs::segment(store::DamageView view) const
{
    return segments_[static_cast<size_t>(view)];
}

}  // namespace welmora::protocols
