#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

class QPainter;

// The program's one icon source: the Material Design Icons web font, which is
// compiled into the resources. Every glyph has a regular and a filled form;
// where the font has no outline variant of a filled glyph, the regular form is
// the filled glyph's outline drawn as a stroke.
namespace welmora::views::icons {

enum class Glyph {
    // Navigation
    dashboard,
    calendar,
    protocols,
    clients,
    vehicles,
    phoneSync,
    settings,
    // Actions and states
    search,
    close,
    copy,
    warning,
    error,
    info,
    check,
    checkCircle,
    chevronDown,
    chevronUp,
    chevronLeft,
    chevronRight,
    plus,
    minus,
    edit,
    trash,
    refresh,
    download,
    upload,
    folder,
    pdf,
    camera,
    image,
    qrCode,
    printer,
    share,
    clock,
    person,
    personPlus,
    phone,
    email,
    location,
    key,
    lock,
    shield,
    history,
    undo,
    eye,
    eyeOff,
    backup,
    wifi,
    arrowLeft,
    arrowRight,
    more,
    filter,
    openExternal,
    wrench,
    calendarCheck,
    calendarPlus,
    calendarClock,
    fuel,
    speedometer,
    database,
    web,
    company,
    sync,
    file,
    clipboard,
};

// Every glyph, for tests and galleries.
QList<Glyph> allGlyphs();

// Loads the icon font from the resources once; later calls do nothing.
// Returns whether the font is available.
bool registerIconFont();
QString fontFamily();

// The code point of a form, and whether that form is drawn as a stroke.
struct GlyphForm {
    char32_t codePoint;
    bool stroked;
};
GlyphForm form(Glyph glyph, bool filled);

// Paints a glyph into `rect` (a square works best; the glyph keeps its box).
void paint(QPainter& painter, const QRectF& rect, Glyph glyph, const QColor& color,
           bool filled = false);

// A scalable icon of the glyph; `size` is its natural size in logical pixels.
// The disabled state is drawn in the muted text colour.
QIcon icon(Glyph glyph, bool filled, const QColor& color, int size);
inline QIcon icon(Glyph glyph, const QColor& color, int size = 18)
{
    return icon(glyph, false, color, size);
}
QPixmap pixmap(Glyph glyph, const QColor& color, int size, bool filled = false,
               qreal devicePixelRatio = 1.0);

}  // namespace welmora::views::icons

namespace welmora::views {

// A glyph shown as a widget of its own size, sharp at every scale.
class IconView : public QWidget {
    Q_OBJECT

public:
    IconView(icons::Glyph glyph, const QColor& color, int size, QWidget* parent = nullptr);

    icons::Glyph glyph() const { return glyph_; }
    QColor color() const { return color_; }
    bool isFilled() const { return filled_; }
    void setGlyph(icons::Glyph glyph);
    void setColor(const QColor& color);
    void setFilled(bool filled);

    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    icons::Glyph glyph_;
    QColor color_;
    int size_;
    bool filled_ = false;
};

}  // namespace welmora::views
