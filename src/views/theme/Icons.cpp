/*
 * Draws the program's icons as vector outlines of font glyphs. A Glyph is looked up in one table,
 * form() picks the code point and whether to stroke or fill it, and paint() traces the outline in
 * the given colour. A QIcon gets there through GlyphIconEngine and an IconView through its paint
 * event, so both share the same sizing and centring. The font's family name is kept in one static
 * string, filled on first need; while it is empty, the font counts as not loaded.
 */
#include "views/theme/Icons.h"

#include "views/theme/ThemeColors.h"

#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace welmora::views::icons {

namespace {

// When both code points are equal and strokeRegular is false, as for search, the two forms look
// the same. With the flag set, as for calendar, the regular form is the same shape drawn as a
// line.
struct GlyphEntry {
    Glyph glyph;
    char32_t regular;
    char32_t filled;
    bool strokeRegular;  // the font has no outline form: stroke the filled glyph
};

// Code points of the Material Design Icons font, version 1.6.50.
constexpr GlyphEntry kGlyphs[] = {
    {Glyph::dashboard, 0xF56E, 0xF56E, true},  // view-dashboard
    {Glyph::calendar, 0xF0ED, 0xF0ED, true},   // calendar
    {Glyph::protocols, 0xF219, 0xF219, true},  // file-document
    {Glyph::clients, 0xF00F, 0xF00E, false},   // account-multiple(-outline)
    {Glyph::vehicles, 0xF10B, 0xF10B, true},   // car
    {Glyph::phoneSync, 0xF11C, 0xF11C, true},  // cellphone
    {Glyph::settings, 0xF493, 0xF493, true},   // settings (cog)
    {Glyph::search, 0xF349, 0xF349, false},    // magnify
    {Glyph::close, 0xF156, 0xF156, false},
    {Glyph::copy, 0xF18F, 0xF18F, false},           // content-copy
    {Glyph::warning, 0xF02A, 0xF026, false},        // alert(-outline)
    {Glyph::error, 0xF5D6, 0xF028, false},          // alert-circle(-outline)
    {Glyph::info, 0xF2FD, 0xF2FC, false},           // information(-outline)
    {Glyph::check, 0xF12C, 0xF12C, false},          //
    {Glyph::checkCircle, 0xF5E1, 0xF5E0, false},    // check-circle(-outline)
    {Glyph::chevronDown, 0xF140, 0xF140, false},    //
    {Glyph::chevronUp, 0xF143, 0xF143, false},      //
    {Glyph::chevronLeft, 0xF141, 0xF141, false},    //
    {Glyph::chevronRight, 0xF142, 0xF142, false},   //
    {Glyph::plus, 0xF415, 0xF415, false},           //
    {Glyph::minus, 0xF374, 0xF374, false},          //
    {Glyph::edit, 0xF3EB, 0xF3EB, false},           // pencil
    {Glyph::trash, 0xF1C0, 0xF1C0, false},          // delete
    {Glyph::refresh, 0xF450, 0xF450, false},        //
    {Glyph::download, 0xF1DA, 0xF1DA, false},       //
    {Glyph::upload, 0xF552, 0xF552, false},         //
    {Glyph::folder, 0xF256, 0xF24B, false},         // folder(-outline)
    {Glyph::pdf, 0xF225, 0xF225, false},            // file-pdf
    {Glyph::camera, 0xF100, 0xF100, false},         //
    {Glyph::image, 0xF2E9, 0xF2E9, false},          //
    {Glyph::qrCode, 0xF432, 0xF432, false},         // qrcode
    {Glyph::printer, 0xF42A, 0xF42A, false},        //
    {Glyph::share, 0xF497, 0xF497, false},          // share-variant
    {Glyph::clock, 0xF150, 0xF150, false},          //
    {Glyph::person, 0xF013, 0xF004, false},         // account(-outline)
    {Glyph::personPlus, 0xF014, 0xF014, false},     // account-plus
    {Glyph::phone, 0xF3F2, 0xF3F2, false},          //
    {Glyph::email, 0xF1EE, 0xF1EE, false},          //
    {Glyph::location, 0xF34E, 0xF34E, false},       // map-marker
    {Glyph::key, 0xF306, 0xF306, false},            //
    {Glyph::lock, 0xF33E, 0xF33E, false},           //
    {Glyph::shield, 0xF499, 0xF498, false},         // shield(-outline)
    {Glyph::history, 0xF2DA, 0xF2DA, false},        //
    {Glyph::undo, 0xF54C, 0xF54C, false},           //
    {Glyph::eye, 0xF208, 0xF208, false},            //
    {Glyph::eyeOff, 0xF209, 0xF209, false},         //
    {Glyph::backup, 0xF06F, 0xF06F, false},         // backup-restore
    {Glyph::wifi, 0xF5A9, 0xF5A9, false},           //
    {Glyph::arrowLeft, 0xF04D, 0xF04D, false},      //
    {Glyph::arrowRight, 0xF054, 0xF054, false},     //
    {Glyph::more, 0xF1D9, 0xF1D9, false},           // dots-vertical
    {Glyph::filter, 0xF233, 0xF232, false},         // filter(-outline)
    {Glyph::openExternal, 0xF3CC, 0xF3CC, false},   // open-in-new
    {Glyph::wrench, 0xF5B7, 0xF5B7, false},         //
    {Glyph::calendarCheck, 0xF0EF, 0xF0EF, false},  //
    {Glyph::calendarPlus, 0xF0F3, 0xF0F3, false},   //
    {Glyph::calendarClock, 0xF0F0, 0xF0F0, false},  //
    {Glyph::fuel, 0xF298, 0xF298, false},           // gas-station
    {Glyph::speedometer, 0xF4C5, 0xF4C5, false},    //
    {Glyph::database, 0xF1B8, 0xF1B8, false},       //
    {Glyph::web, 0xF59F, 0xF59F, false},            //
    {Glyph::company, 0xF1D7, 0xF1D7, false},        // domain
    {Glyph::sync, 0xF4E6, 0xF4E6, false},           //
    {Glyph::file, 0xF224, 0xF224, false},           // file-outline
    {Glyph::clipboard, 0xF14E, 0xF14E, false},      // clipboard-text
};

// A linear search over a short table. A value without a row gets the first one, dashboard, so
// callers always have an entry to read.
const GlyphEntry& entry(Glyph glyph)
{
    for (const auto& e : kGlyphs) {
        if (e.glyph == glyph) {
            return e;
        }
    }
    return kGlyphs[0];
}

QString& family()
{
    static QString name;
    return name;
}

QFont glyphFont(qreal px)
{
    QFont f(fontFamily());
    // setPixelSize() takes whole pixels above zero: 0.3 rounds to 0 and is raised to 1.
    f.setPixelSize(qMax(1, qRound(px)));
    f.setHintingPreference(QFont::PreferNoHinting);
    // Without merging, a code point that the font lacks is not taken from some other font.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(Glyph glyph, bool filled, QColor color, int size)
        : glyph_(glyph), filled_(filled), color_(std::move(color)), size_(size)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The qualifier is needed: inside the class, a bare paint would name the member function.
        icons::paint(*painter, rect, glyph_, colorFor(mode), filled_);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // Here size counts logical pixels: 18 by 18 at scale 2 makes a 36 by 36 pixmap, and its
        // ratio of 2 lets paint() go on working in an 18 by 18 square.
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        icons::paint(p, QRectF(QPointF(0, 0), QSizeF(size)), glyph_, colorFor(mode), filled_);
        return pm;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        return {side, side};
    }

    // Only the natural size is listed, yet other sizes are painted afresh from the outline, not
    // scaled from this one.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {{size_, size_}}; }

    QIconEngine* clone() const override
    {
        return new GlyphIconEngine(glyph_, filled_, color_, size_);
    }

    QString key() const override { return QStringLiteral("welmora-glyph"); }

private:
    // Only the disabled mode changes the colour; active and selected icons look like normal ones.
    QColor colorFor(QIcon::Mode mode) const
    {
        if (mode == QIcon::Disabled) {
            QColor c = theme::colors::textMuted;
            c.setAlphaF(0.6f);
            return c;
        }
        return color_;
    }

    Glyph glyph_;
    bool filled_;
    QColor color_;
    int size_;
};

}  // namespace

// Read from the table, not from the enum, so a glyph shows up here only once it has a row.
QList<Glyph> allGlyphs()
{
    QList<Glyph> list;
    for (const auto& e : kGlyphs) {
        list.append(e.glyph);
    }
    return list;
}

// A failed load leaves the name empty, so the next call tries again; after a success the stored
// name alone answers.
bool registerIconFont()
{
    if (!family().isEmpty()) {
        return true;
    }
    const int id = QFontDatabase::addApplicationFont(
        QStringLiteral(":/fonts/materialdesignicons-webfont.ttf"));
    if (id < 0) {
        return false;
    }
    family() = QFontDatabase::applicationFontFamilies(id).value(0);
    return !family().isEmpty();
}

// Registers on demand, so no caller has to load the font first.
QString fontFamily()
{
    registerIconFont();
    return family();
}

// Filled wins over the stroke flag: calendar gives 0xF0ED stroked when regular and the same code
// point unstroked when filled.
GlyphForm form(Glyph glyph, bool filled)
{
    const GlyphEntry& e = entry(glyph);
    if (filled) {
        return {e.filled, false};
    }
    return {e.regular, e.strokeRegular};
}

void paint(QPainter& painter, const QRectF& rect, Glyph glyph, const QColor& color, bool filled)
{
    // The shorter side sets the size: a 40 by 24 rectangle gets a 24 pixel glyph in its middle,
    // and an empty one draws nothing.
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 0) {
        return;
    }
    const GlyphForm f = form(glyph, filled);
    const QFont font = glyphFont(side);
    const QFontMetricsF metrics(font);
    const QString text = QString::fromUcs4(&f.codePoint, 1);
    // Centre the glyph's design box (its advance by the font's height), not its ink.
    const qreal advance = metrics.horizontalAdvance(text);
    const qreal x = rect.center().x() - advance / 2;
    // addText() wants the baseline, so go up half the height from the centre and down again by the
    // ascent: centre 12, height 24 and ascent 21 would give 12 - 12 + 21 = 21.
    const qreal baseline = rect.center().y() - metrics.height() / 2 + metrics.ascent();
    QPainterPath path;
    path.addText(QPointF(x, baseline), font, text);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (f.stroked) {
        painter.setBrush(Qt::NoBrush);
        // The pen grows with the glyph: 2 pixels wide at side 26, about 1.4 at side 18.
        painter.setPen(QPen(color, side / 13.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    } else {
        painter.fillPath(path, color);
    }
    painter.restore();
}

QIcon icon(Glyph glyph, bool filled, const QColor& color, int size)
{
    // QIcon takes ownership of the engine.
    return QIcon(new GlyphIconEngine(glyph, filled, color, size));
}

QPixmap pixmap(Glyph glyph, const QColor& color, int size, bool filled, qreal devicePixelRatio)
{
    return icon(glyph, filled, color, size).pixmap(QSize(size, size), devicePixelRatio);
}

}  // namespace welmora::views::icons

namespace welmora::views {

IconView::IconView(icons::Glyph glyph, const QColor& color, int size, QWidget* parent)
    : QWidget(parent), glyph_(glyph), color_(color), size_(size)
{
    setFixedSize(size, size);
    // Clicks go to the widget underneath, so an icon laid on a button or a row does not swallow
    // them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::setGlyph(icons::Glyph glyph)
{
    glyph_ = glyph;
    update();
}

void IconView::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void IconView::setFilled(bool filled)
{
    filled_ = filled;
    update();
}

void IconView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A disabled view takes the muted colour as it is, while the disabled mode of a QIcon from
    // icon() draws it at 0.6 opacity.
    icons::paint(p, rect(), glyph_, isEnabled() ? color_ : theme::colors::textMuted, filled_);
}

}  // namespace welmora::views
