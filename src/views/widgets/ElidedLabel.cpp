/*
 * Lays plain text out into a limited number of lines and paints them, cutting the last one with an
 * ellipsis. The size hints, painting and the tooltip all rest on the same line breaking; results
 * for the label's own text go through a small cache keyed by text, font, width and line limit.
 * Changes to the text, line limit, font or size also refresh the tooltip, which holds the full
 * text while it is cut.
 */
#include "views/widgets/ElidedLabel.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>

#include <cmath>

namespace welmora::views {

ElidedLabel::ElidedLabel(const QString& text, int maxLines, QWidget* parent)
    : QWidget(parent), text_(text), maxLines_(std::max(1, maxLines))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag the parent layout would not ask for heightForWidth, and wrapped lines
    // would not get their height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == text_) {
        return;
    }
    text_ = text;
    updateGeometry();
    update();
    updateElidedToolTip();
}

void ElidedLabel::setMaxLines(int lines)
{
    maxLines_ = std::max(1, lines);
    updateGeometry();
    update();
    updateElidedToolTip();
}

void ElidedLabel::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

// Breaks each paragraph with QTextLayout until the text ends or the last allowed line is reached.
// That line takes the whole rest of its paragraph and is elided by the font metrics. With maxLines
// 2, a wide label turns "a\nb\nc" into "a" and "b…", marked as elided.
ElidedLabel::Lines ElidedLabel::layoutOf(const QString& text, const QFont& font, int width,
                                         int maxLines)
{
    Lines result;
    const QFontMetricsF fm(font);
    const qreal w = std::max(1, width);
    // Line breaks in the text itself are kept.
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (int p = 0; p < paragraphs.size(); ++p) {
        const QString& paragraph = paragraphs[p];
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(w);
            const bool last = result.lines.size() == maxLines - 1;
            if (last) {
                const QString rest = paragraph.mid(line.textStart());
                const bool moreAfter = p + 1 < paragraphs.size();
                const QString elided = fm.elidedText(rest, Qt::ElideRight, w);
                result.elided = elided != rest || moreAfter;
                // The rest of this paragraph fits, but more paragraphs follow, so the ellipsis has
                // to be added by hand. The result is elided again because the extra character may
                // overrun the width.
                if (moreAfter && elided == rest) {
                    result.lines.append(
                        fm.elidedText(rest + QStringLiteral("\u2026"), Qt::ElideRight, w));
                } else {
                    result.lines.append(elided);
                }
                layout.endLayout();
                return result;
            }
            // Trimmed, since a wrapped line keeps the space it broke at, which would shift centred
            // or right-aligned text.
            result.lines.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        if (paragraph.isEmpty()) {
            result.lines.append(QString());
        }
    }
    return result;
}

ElidedLabel::Lines ElidedLabel::layoutFor(int width) const
{
    const QFont& current = font();
    // Everything the result depends on is compared, so a changed text or font needs no clearing of
    // the cache. An unused slot has maxLines 0 and cannot match, as maxLines_ is at least 1.
    for (const LaidOut& kept : laidOut_) {
        if (kept.width == width && kept.maxLines == maxLines_ && kept.text == text_ &&
            kept.font == current) {
            return kept.lines;
        }
    }
    LaidOut& slot = laidOut_[nextLaidOut_];
    // Slots are reused in turn, so the oldest of the three results is replaced.
    nextLaidOut_ = (nextLaidOut_ + 1) % laidOut_.size();
    slot = LaidOut{text_, current, width, maxLines_, layoutOf(text_, current, width, maxLines_)};
    return slot.lines;
}

// Works without a label and so without the cache: each call lays the text out afresh.
QStringList ElidedLabel::linesFor(const QString& text, const QFont& font, int width, int maxLines)
{
    return layoutOf(text, font, width, std::max(1, maxLines)).lines;
}

bool ElidedLabel::isElided() const
{
    return layoutFor(width()).elided;
}

int ElidedLabel::heightForWidth(int width) const
{
    const QFontMetricsF fm(font());
    // One line at most: its height needs no text layout (layouts ask often).
    const auto lines = maxLines_ == 1 ? 1 : std::max<qsizetype>(1, layoutFor(width).lines.size());
    // Rounded up so that the last line is not clipped: 3 lines of 16.3 px need 48.9 and get 49.
    return static_cast<int>(std::ceil(lines * fm.lineSpacing()));
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetricsF fm(font());
    qreal widest = 0;
    for (const QString& line : text_.split(QLatin1Char('\n'))) {
        widest = std::max(widest, fm.horizontalAdvance(line));
    }
    // The spare pixel keeps text at exactly its hinted width from being wrapped or elided through
    // rounding.
    const int w = static_cast<int>(std::ceil(widest)) + 1;
    return {w, heightForWidth(w)};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetricsF fm(font());
    // One line with room for a single wide letter and the ellipsis, so a layout may squeeze the
    // label far below its text.
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(QStringLiteral("W\u2026")))),
            static_cast<int>(std::ceil(fm.lineSpacing()))};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(color_.isValid() ? color_ : palette().color(QPalette::WindowText));
    const QFontMetricsF fm(font());
    const Lines lines = layoutFor(width());
    const qreal total = lines.lines.size() * fm.lineSpacing();
    qreal y = 0;
    if (alignment_ & Qt::AlignVCenter) {
        // For a height of 60 and 32 px of text the first line starts at 14. If the text is taller
        // than the label, y turns negative and it overflows evenly at both ends.
        y = (height() - total) / 2;
    } else if (alignment_ & Qt::AlignBottom) {
        y = height() - total;
    }
    for (const QString& line : lines.lines) {
        const QRectF box(0, y, width(), fm.lineSpacing());
        p.drawText(box,
                   static_cast<int>((alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
                   line);
        y += fm.lineSpacing();
    }
}

void ElidedLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        updateElidedToolTip();
    }
    QWidget::changeEvent(event);
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateElidedToolTip();
}

void ElidedLabel::updateElidedToolTip()
{
    // A tooltip that differs from the last one set here must come from the owner. Both start
    // empty, so a label without a tooltip is managed from the start.
    if (toolTip() != elidedToolTip_) {
        return;  // the owner's own tooltip stays
    }
    // Until it is laid out the label has no width to measure.
    const bool cut = testAttribute(Qt::WA_Resized) && isElided();
    elidedToolTip_ = cut ? text_ : QString();
    if (toolTip() != elidedToolTip_) {
        setToolTip(elidedToolTip_);
    }
}

}  // namespace welmora::views
