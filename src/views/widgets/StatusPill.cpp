/*
 * Measures and paints short labels in rounded pills, using one set of padding and font constants
 * for both, so measuring and drawing have to change together. A StatusPill's setters store a value
 * and request a repaint, plus a new layout where the size may depend on that value. Its sizeHint()
 * starts from sizeFor(), and paintEvent() compares the real height with sizeFor() to choose
 * between the shared static paint() and a wrapped drawing of its own. PillChip keeps one fixed
 * text, measures it whole and elides it to the width the layout actually gave.
 */
#include "views/widgets/StatusPill.h"

#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace welmora::views {

namespace {

constexpr int kPadX = 9;
constexpr int kPadY = 4;
constexpr int kMarkGap = 6;
constexpr int kIconSize = 13;
constexpr qreal kDot = 5;

QFont pillFont()
{
    return theme::fontPx(11.5, QFont::DemiBold, 0.1);
}

// Rounds the fractional advance up, so 40.2 becomes 41 and the last letter is not short of room.
int textWidth(const QFont& font, const QString& text)
{
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

}  // namespace

StatusPill::StatusPill(const QString& label, StatusTone tone, std::optional<icons::Glyph> glyph,
                       QWidget* parent)
    : QWidget(parent), label_(label), tone_(tone), glyph_(glyph)
{
    setObjectName(QStringLiteral("statusPill"));
    setFont(pillFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusPill::setText(const QString& label)
{
    label_ = label;
    updateGeometry();
    update();
}

void StatusPill::setTone(StatusTone tone)
{
    // The tone affects only colours, not sizeFor(), so a repaint is enough and the layout is left
    // alone.
    tone_ = tone;
    update();
}

void StatusPill::setGlyph(std::optional<icons::Glyph> glyph)
{
    glyph_ = glyph;
    updateGeometry();
    update();
}

void StatusPill::setWrapWidth(int width)
{
    // A negative width becomes 0, which sizeHint() takes as "do not wrap".
    wrapWidth_ = std::max(0, width);
    updateGeometry();
    update();
}

namespace {

// Where the text of a pill of `width` stands, and its lines' height.
int markWidth(bool withGlyph)
{
    return withGlyph ? kIconSize : static_cast<int>(kDot);
}

QRect wrappedTextBounds(const QString& label, bool withGlyph, int width)
{
    // What the padding, mark and gap leave for text: a dot pill 120 wide has 120 - 18 - 5 - 6 =
    // 91, one with an icon 83. The lower bound of 1 below keeps the rectangle valid when the pill
    // is narrower than its own padding, and the large height leaves the number of lines open.
    const int textRoom = width - 2 * kPadX - markWidth(withGlyph) - kMarkGap;
    return QFontMetrics(pillFont()).boundingRect(QRect(0, 0, std::max(1, textRoom), 10000),
                                                 Qt::TextWordWrap, label);
}

}  // namespace

QSize StatusPill::sizeHint() const
{
    const QSize oneLine = sizeFor(label_, glyph_.has_value());
    // The wrap width is an upper limit: a label that fits on one line keeps its natural, narrower
    // size.
    if (wrapWidth_ <= 0 || oneLine.width() <= wrapWidth_) {
        return oneLine;
    }
    const QRect text = wrappedTextBounds(label_, glyph_.has_value(), wrapWidth_);
    // A wrapped pill takes the full wrap width even if its longest line is shorter, and is no
    // lower than a one-line pill.
    return {wrapWidth_, std::max(oneLine.height(), text.height() + 2 * kPadY)};
}

QSize StatusPill::sizeFor(const QString& label, bool withGlyph)
{
    const QFont font = pillFont();
    const QFontMetricsF fm(font);
    const int mark = withGlyph ? kIconSize : static_cast<int>(kDot);
    const int h = std::max(kIconSize, static_cast<int>(std::ceil(fm.height()))) + 2 * kPadY;
    // With a dot the width is 9 + 5 + 6 + text + 9, so a text of 50 gives 79; an icon adds 8 more.
    // The height is at least 13 + 8 = 21, so switching between dot and icon does not change it.
    return {kPadX + mark + kMarkGap + textWidth(font, label) + kPadX, h};
}

void StatusPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The height received, not wrapWidth_, decides: a pill with no more than one line's height is
    // painted as a single line.
    if (height() <= sizeFor(label_, glyph_.has_value()).height()) {
        paint(p, QRectF(rect()), label_, tone_, glyph_);
        return;
    }
    // Wrapped onto more lines: a rounded box, the mark beside the first line.
    const ToneColors colors = toneColors(tone_);
    p.setRenderHint(QPainter::Antialiasing);
    // Moving the edges in by half a pixel centres the 1 px pen on whole pixels, which keeps the
    // border sharp and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The radius comes from the one-line height rather than the box, so the corners stay as round
    // as those of a normal pill however many lines there are.
    const qreal radius = sizeFor(label_, glyph_.has_value()).height() / 2.0;
    QColor edge = colors.foreground;
    edge.setAlphaF(0.22f);
    p.setPen(QPen(edge, 1));
    p.setBrush(colors.fill);
    p.drawRoundedRect(box, radius, radius);
    const QFontMetricsF fm(pillFont());
    // The vertical centre of the first text line, on which the icon or dot is aligned instead of
    // on the middle of the box.
    const qreal firstLine = kPadY + fm.height() / 2;
    qreal x = kPadX;
    if (glyph_) {
        icons::paint(p, QRectF(x, firstLine - kIconSize / 2.0, kIconSize, kIconSize), *glyph_,
                     colors.foreground);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(colors.foreground);
        p.drawEllipse(QRectF(x, firstLine - kDot / 2, kDot, kDot));
    }
    x += markWidth(glyph_.has_value()) + kMarkGap;
    p.setPen(colors.foreground);
    p.setFont(pillFont());
    // This width must equal the room in wrappedTextBounds(), or lines could break differently from
    // what was measured: for a dot pill 120 wide, x is 20 and 120 - 20 - 9 is again 91.
    p.drawText(QRectF(x, kPadY, width() - x - kPadX, height() - 2 * kPadY),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label_);
}

void StatusPill::paint(QPainter& p, const QRectF& rect, const QString& label, StatusTone tone,
                       std::optional<icons::Glyph> glyph)
{
    const ToneColors colors = toneColors(tone);
    // The painter may belong to a list delegate, so its pen, brush, font and hints are put back at
    // the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    QColor edge = colors.foreground;
    edge.setAlphaF(0.22f);
    p.setPen(QPen(edge, 1));
    p.setBrush(colors.fill);
    p.drawRoundedRect(box, radius, radius);

    qreal x = rect.left() + kPadX;
    const qreal cy = rect.center().y();
    if (glyph) {
        icons::paint(p, QRectF(x, cy - kIconSize / 2.0, kIconSize, kIconSize), *glyph,
                     colors.foreground);
        x += kIconSize;
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(colors.foreground);
        p.drawEllipse(QRectF(x, cy - kDot / 2, kDot, kDot));
        x += kDot;
    }
    x += kMarkGap;
    p.setPen(colors.foreground);
    p.setFont(pillFont());
    // The text rectangle runs to the pill's right edge, so the text may use the right padding if
    // the rectangle is tighter than sizeFor() asked for.
    p.drawText(QRectF(x, rect.top(), rect.right() - x, rect.height()),
               Qt::AlignLeft | Qt::AlignVCenter, label);
    p.restore();
}

PillChip::PillChip(const QString& text, QWidget* parent) : QWidget(parent), text_(text)
{
    setObjectName(QStringLiteral("pillChip"));
    setFont(pillFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PillChip::minimumSizeHint() const
{
    const QSize full = sizeHint();
    // A Fixed chip may not shrink, so its minimum is its full size. Otherwise it may narrow to
    // three wide letters and an ellipsis, while a text shorter than that keeps its own width as
    // the minimum.
    if (sizePolicy().horizontalPolicy() == QSizePolicy::Fixed) {
        return full;
    }
    return {std::min(full.width(), 2 * kPadX + textWidth(font(), QStringLiteral("WWW…"))),
            full.height()};
}

QString PillChip::shownText() const
{
    return QFontMetrics(font()).elidedText(text_, Qt::ElideRight, width() - 2 * kPadX);
}

void PillChip::resizeEvent(QResizeEvent*)
{
    // The text is set only in the constructor, so a change of width is what decides whether it is
    // cut; a chip that shows everything has its tooltip cleared.
    setToolTip(shownText() == text_ ? QString() : text_);
}

QSize PillChip::sizeHint() const
{
    const QFontMetricsF fm(font());
    return {2 * kPadX + textWidth(font(), text_),
            static_cast<int>(std::ceil(fm.height())) + 2 * kPadY};
}

void PillChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(theme::colors::outlineBorder, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setPen(theme::colors::textMuted);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, shownText());
}

}  // namespace welmora::views
