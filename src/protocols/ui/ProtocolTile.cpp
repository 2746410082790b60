/*
 * Paints a protocol's row as a card, mostly from cached images. For each row paint reads the
 * model's roles, takes the card with its square, pills and chevron from one cache and the number
 * plate from another, and draws only the two texts afresh. The shared measures in tileText set
 * both the row height and the places of the texts, so the two agree. The position of the pills is
 * worked out in paintFixedParts and again in paint: a change to a gap, a pill text or the chevron
 * must be made in both.
 */
#include "protocols/ui/ProtocolTile.h"

#include "protocols/ui/ProtocolListModel.h"
#include "views/theme/FocusRing.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/StatusPill.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <functional>

namespace welmora::protocols {

namespace {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

const QColor kIssueColour(0x3B, 0x82, 0xF6);
const QColor kReturnColour(0x34, 0xD3, 0x99);
const QColor kMutedColour(0x7C, 0x84, 0x96);

constexpr int kStripe = 3;
constexpr QMargins kPadding(20, 16, 20, 16);
constexpr int kSquare = 38;
constexpr int kGlyph = 19;
constexpr int kChevron = 17;
constexpr int kPlateHeight = 26;
constexpr int kLineGap = 3;
constexpr int kPlateGap = 12;

// The fonts and heights of a tile, the same for every tile: worked out once.
struct TileText {
    QFont number;
    QFont detail;
    QFontMetrics numberMetrics;
    QFontMetrics detailMetrics;
    int numberHeight;
    int secondLineHeight;
    int contentHeight;
};

QFont makeNumberFont()
{
    QFont font = views::theme::font(TextRole::titleMedium);
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.1);
    return font;
}

TileText makeTileText()
{
    const QFont number = makeNumberFont();
    const QFont detail = views::theme::font(TextRole::bodySmall);
    const QFontMetrics numberMetrics(number);
    const QFontMetrics detailMetrics(detail);
    // The second line holds the plate and the detail text side by side, so the taller one decides.
    const int second = std::max(kPlateHeight, detailMetrics.height());
    // The content is as tall as the square or the two lines, whichever is more. With a number line
    // of 20 and a detail line of 17, the second line is 26 and the content max(38, 20 + 3 + 26) =
    // 49.
    return {number,
            detail,
            numberMetrics,
            detailMetrics,
            numberMetrics.height(),
            second,
            std::max(kSquare, numberMetrics.height() + kLineGap + second)};
}

const TileText& tileText()
{
    // Built on the first call and kept for the rest of the run, so a later change of the theme's
    // fonts does not reach the tiles.
    static const TileText text = makeTileText();
    return text;
}

// The pills' sizes, by text (the four texts a tile shows).
QSize pillSize(const QString& label, bool withGlyph)
{
    // The key is the label alone, without withGlyph, so a text must be asked for with the same
    // flag every time: the state texts pass true, the kind texts false.
    static QHash<QString, QSize> sizes;
    const auto found = sizes.constFind(label);
    if (found != sizes.cend()) {
        return *found;
    }
    const QSize size = views::StatusPill::sizeFor(label, withGlyph);
    sizes.insert(label, size);
    return size;
}

// The shadow of a lifted card: a few soft layers below it.
void paintLiftShadow(QPainter& p, const QRectF& card)
{
    for (int layer = 1; layer <= 4; ++layer) {
        // The alpha falls from 18 in the first layer to 6 in the fourth, while each layer lies
        // lower and spreads wider. Where they overlap they add up, so the shadow is darkest near
        // the card and fades outwards.
        QColor shade(0, 0, 0, 22 - layer * 4);
        QPainterPath path;
        path.addRoundedRect(card.translated(0, 2 + layer).adjusted(-layer, 0, layer, layer),
                            views::theme::cardRadius + layer, views::theme::cardRadius + layer);
        p.fillPath(path, shade);
    }
}

void paintCard(QPainter& p, const QRectF& card, const QColor& accent, bool lifted, bool focused)
{
    if (lifted) {
        paintLiftShadow(p, card);
    }
    // Half a pixel inwards, the 1 px border falls on whole pixels and stays inside the card; on
    // the edge itself it would blur over two.
    const QRectF outer = card.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(outer, views::theme::cardRadius, views::theme::cardRadius);
    p.fillPath(shape, c::card);
    p.save();
    // The stripe is a plain rectangle; the clip gives it the card's rounded corners. The restore
    // lifts the clip before the border is drawn, which would otherwise lose its outer half.
    p.setClipPath(shape);
    p.fillRect(QRectF(card.left(), card.top(), kStripe, card.height()), accent);
    p.restore();
    p.setPen(QPen(c::border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    if (focused) {
        p.setPen(QPen(c::accent, 2));
        // Inset by half the pen's width, so the whole ring lies within the card.
        p.drawRoundedRect(card.adjusted(1, 1, -1, -1), views::theme::cardRadius,
                          views::theme::cardRadius);
    }
}

void paintKindSquare(QPainter& p, const QRectF& box, Glyph glyph, const QColor& colour)
{
    QColor tint = colour;
    tint.setAlphaF(0.14f);
    QPainterPath path;
    path.addRoundedRect(box, 9, 9);
    p.fillPath(path, tint);
    // Centres the glyph in the square: (38 - 19) / 2 = 9.5 on every side.
    const qreal inset = (kSquare - kGlyph) / 2.0;
    views::icons::paint(p, box.adjusted(inset, inset, -inset, -inset), glyph, colour);
}

}  // namespace

ProtocolTileDelegate::ProtocolTileDelegate(int sideInset, QObject* parent)
    : QStyledItemDelegate(parent), sideInset_(sideInset)
{
}

int ProtocolTileDelegate::rowHeight()
{
    // One pixel above the card, the card with its padding, and the gap below it. No row's data
    // enters, so all rows are equally high. cardRect takes the same 1 and `spacing` off again:
    // change them together.
    return 1 + kPadding.top() + tileText().contentHeight + kPadding.bottom() + spacing;
}

QRect ProtocolTileDelegate::cardRect(const QRect& row) const
{
    return QRect(row.left() + sideInset_, row.top() + 1, row.width() - 2 * sideInset_,
                 row.height() - 1 - spacing);
}

QSize ProtocolTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // No width of its own: a row is as wide as the list, whatever its width.
    return {1, rowHeight()};
}

namespace {

// Room around a card's image for the shadow of a lifted card.
constexpr QMargins kShadowRoom(6, 1, 6, 9);

// What a tile paints that is the same for every tile of its kind, state and
// width: the card, the kind's square, the pills and the chevron. Returns where
// the pills begin.
qreal paintFixedParts(QPainter& p, const QRectF& card, bool issue, bool draft, bool lifted,
                      bool focused)
{
    const QColor kindColour = issue ? kIssueColour : kReturnColour;
    paintCard(p, card, kindColour, lifted, focused);
    const TileText& text = tileText();
    const qreal left = card.left() + kStripe + kPadding.left();
    const qreal right = card.right() + 1 - kPadding.right();
    const qreal cy = card.top() + kPadding.top() + text.contentHeight / 2.0;
    paintKindSquare(p, QRectF(left, cy - kSquare / 2.0, kSquare, kSquare),
                    issue ? Glyph::upload : Glyph::download, kindColour);

    // From the right: the chevron, the state pill, the kind pill.
    qreal x = right - kChevron;
    views::icons::paint(p, QRectF(x, cy - kChevron / 2.0, kChevron, kChevron), Glyph::chevronRight,
                        kMutedColour);
    const QString stateText = draft ? QStringLiteral("Szkic") : QStringLiteral("Zamknięty");
    const QSize stateSize = pillSize(stateText, true);
    // x is the left edge of what was placed last; each pill moves it left by an 8 px gap and its
    // own width, so the pills need no fixed columns.
    x -= 8 + stateSize.width();
    views::StatusPill::paint(
        p, QRectF(x, cy - stateSize.height() / 2.0, stateSize.width(), stateSize.height()),
        stateText, draft ? store::StatusTone::warning : store::StatusTone::neutral,
        draft ? Glyph::edit : Glyph::lock);
    const QString kindText = issue ? QStringLiteral("Wydanie") : QStringLiteral("Zwrot");
    const QSize kindSize = pillSize(kindText, false);
    x -= 8 + kindSize.width();
    views::StatusPill::paint(
        p, QRectF(x, cy - kindSize.height() / 2.0, kindSize.width(), kindSize.height()), kindText,
        issue ? store::StatusTone::info : store::StatusTone::success, std::nullopt);
    return x;
}

QPixmap paintedPixmap(QSizeF size, qreal ratio, const std::function<void(QPainter&)>& paint)
{
    // The pixmap is allocated in device pixels, while the ratio set on it lets `paint` work in
    // logical ones: 100 x 26 at a ratio of 2 makes 200 x 52 pixels.
    QPixmap pixmap((size * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, and the corners and the shadow need a clear ground.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p);
    return pixmap;
}

}  // namespace

const QPixmap& ProtocolTileDelegate::fixedParts(QSize card, bool issue, bool draft, bool lifted,
                                                bool focused, qreal ratio) const
{
    // The cache serves one card size and one ratio at a time, so resizing the list drops its
    // images instead of piling them up. Use the returned reference before the next call, which may
    // clear the cache.
    if (card != cachedCardSize_ || ratio != cachedRatio_) {
        fixedParts_.clear();
        cachedCardSize_ = card;
        cachedRatio_ = ratio;
    }
    // One bit for each flag: a focused, lifted draft of a handover is 1 + 2 + 4 + 8 = 15. As paint
    // lifts every focused card, at most 12 of the 16 keys occur.
    const int key = (issue ? 1 : 0) | (draft ? 2 : 0) | (lifted ? 4 : 0) | (focused ? 8 : 0);
    auto found = fixedParts_.find(key);
    if (found == fixedParts_.end()) {
        const QSizeF room(card.width() + kShadowRoom.left() + kShadowRoom.right(),
                          card.height() + kShadowRoom.top() + kShadowRoom.bottom());
        // The card sits inside the image by the shadow's room; paint takes the same offset off
        // when it places the image.
        const QRectF inRoom(kShadowRoom.left(), kShadowRoom.top(), card.width(), card.height());
        QPixmap pixmap = paintedPixmap(room, ratio, [&](QPainter& p) {
            paintFixedParts(p, inRoom, issue, draft, lifted, focused);
        });
        found = fixedParts_.insert(key, std::move(pixmap));
    }
    return *found;
}

const QPixmap& ProtocolTileDelegate::plate(const QString& registration, qreal ratio,
                                           QPaintDevice* device) const
{
    // A few hundred plates at most in sight over a session; start again past that.
    if (plates_.size() > 512) {
        // Cleared before the lookup, not after the insertion, so the reference returned below
        // stays valid.
        plates_.clear();
    }
    auto found = plates_.find(registration);
    // An image made for another ratio, as after a move to another screen, is painted again and
    // replaces the old one under the same key.
    if (found == plates_.end() || found->devicePixelRatio() != ratio) {
        const QSizeF natural =
            views::RegistrationPlateBadge::naturalSize(registration, true, device);
        QPixmap pixmap =
            paintedPixmap(QSizeF(natural.width(), kPlateHeight), ratio, [&](QPainter& p) {
                views::RegistrationPlateBadge::paint(p, QRectF(0, 0, natural.width(), kPlateHeight),
                                                     registration, true);
            });
        found = plates_.insert(registration, std::move(pixmap));
    }
    return *found;
}

void ProtocolTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing);
    // Without a callback a row is simply in place. Otherwise the value runs up to 1, at which the
    // row is fully entered.
    const qreal entered = entrance_ ? entrance_(index.row()) : 1.0;
    if (entered < 1) {
        // Fading in and sliding up into place, as a widget row enters.
        p.setOpacity(entered);
        // At 0.5 a row 100 px high is half opaque and 0.5 * 0.06 * 100 = 3 px below its place.
        p.translate(0, (1 - entered) * 0.06 * option.rect.height());
    }

    const bool issue = index.data(ProtocolListModel::IssueRole).toBool();
    const bool draft = index.data(ProtocolListModel::DraftRole).toBool();
    // The ring only for the keyboard's focus, not after a click.
    const bool focused =
        option.state.testFlag(QStyle::State_HasFocus) && views::showsFocusRing(option.widget);
    const bool lifted = focused || option.state.testFlag(QStyle::State_MouseOver);
    // A lifted card moves up into the pixel that cardRect leaves free above it. Everything below
    // is placed from `card`, so the texts rise with it.
    const QRect card = cardRect(option.rect).translated(0, lifted ? -1 : 0);
    const qreal ratio = p.device()->devicePixelRatioF();
    // The image starts at the shadow's room, not at the card: for a card at (20, 41) it is drawn
    // at (14, 40).
    p.drawPixmap(card.topLeft() - QPoint(kShadowRoom.left(), kShadowRoom.top()),
                 fixedParts(card.size(), issue, draft, lifted, focused, ratio));

    // Where the pills begin, as the fixed parts placed them.
    const TileText& text = tileText();
    const QString stateText = draft ? QStringLiteral("Szkic") : QStringLiteral("Zamknięty");
    const QString kindText = issue ? QStringLiteral("Wydanie") : QStringLiteral("Zwrot");
    const qreal left = card.left() + kStripe + kPadding.left();
    const qreal pills = card.right() + 1 - kPadding.right() - kChevron - 8 -
                        pillSize(stateText, true).width() - 8 - pillSize(kindText, false).width();
    const qreal cy = card.top() + kPadding.top() + text.contentHeight / 2.0;

    // The two lines of text between the square and the pills.
    const qreal textLeft = left + kSquare + 16;
    // On a narrow list the pills can begin left of the text, so the width is held at 0 or more.
    const qreal textWidth = std::max<qreal>(0, pills - 16 - textLeft);
    // Centres the two lines as one block on the middle of the card, also where the square is
    // taller than they are.
    const qreal top = cy - (text.numberHeight + kLineGap + text.secondLineHeight) / 2.0;
    p.setFont(text.number);
    p.setPen(c::text);
    p.drawText(QRectF(textLeft, top, textWidth, text.numberHeight),
               Qt::AlignLeft | Qt::AlignVCenter,
               text.numberMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                             int(textWidth)));

    const qreal second = top + text.numberHeight + kLineGap;
    qreal detailLeft = textLeft;
    const QString registration = index.data(ProtocolListModel::PlateRole).toString();
    if (!registration.isEmpty()) {
        const QPixmap& image = plate(registration, ratio, p.device());
        const qreal plateWidth = std::min(image.deviceIndependentSize().width(), textWidth);
        // The target is in logical pixels, the source in the image's own, hence the ratio. A plate
        // too wide for the text area is cut off on the right, not squeezed: of 120 px in a space
        // of 90 at a ratio of 2, the first 180 of 240 image pixels are drawn.
        p.drawPixmap(QPointF(textLeft, second + (text.secondLineHeight - kPlateHeight) / 2.0),
                     image, QRectF(0, 0, plateWidth * ratio, image.height()));
        detailLeft += plateWidth + kPlateGap;
    }
    // What the plate and its gap leave of the line; 0 if they fill it. Without a plate the detail
    // text starts under the number and has the full width.
    const qreal detailWidth = std::max<qreal>(0, textLeft + textWidth - detailLeft);
    p.setFont(text.detail);
    p.setPen(kMutedColour);
    p.drawText(QRectF(detailLeft, second, detailWidth, text.secondLineHeight),
               Qt::AlignLeft | Qt::AlignVCenter,
               text.detailMetrics.elidedText(index.data(ProtocolListModel::DetailRole).toString(),
                                             Qt::ElideRight, int(detailWidth)));
    // Takes back the opacity, the shift, the font and the pen, as the view goes on with the same
    // painter for the next row.
    p.restore();
}

}  // namespace welmora::protocols
