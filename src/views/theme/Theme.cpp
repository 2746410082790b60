/*
 * Gives the whole application one look through a Fusion-based style, a palette and a stylesheet
 * that draw on the same theme colours. buildAppTheme() puts them in place together with the focus,
 * accessibility and Enter helpers. The style draws what the template has no rules for, such as
 * check marks, and decides where focus frames appear. Widgets tell the stylesheet their role
 * through dynamic properties such as tone and divider, so one changed after polishing needs
 * setStyleProperty() to take effect.
 */
#include "views/theme/Theme.h"

#include "views/theme/EnterPresses.h"
#include "views/theme/FocusRing.h"
#include "views/theme/Icons.h"
#include "views/theme/ThemeColors.h"
#include "views/theme/UiFont.h"
#include "views/widgets/Accessibility.h"
#include "views/widgets/Pickers.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace welmora::views {

namespace {

// Fusion with the theme's tool-tip delay, and focus frames only where the
// keyboard brought the focus (views/theme/FocusRing.h).
class AppStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the Fusion style passed to it.
    AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay) {
            return theme::tooltipDelayMs;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // Focus frames, check boxes and radio buttons are handled here and the rest is left to Fusion.
    // So is a focus frame that comes without a widget, since there is no property to ask.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // A push button's ring is its stylesheet border; Fusion's frame would
        // add a dark box around the label.
        if (element == PE_FrameFocusRect && widget &&
            (!wantsFocusRing(widget) || qobject_cast<const QPushButton*>(widget))) {
            return;
        }
        // The stylesheet has no rules for check boxes and radio buttons, so their look is settled
        // here.
        if (element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton) {
            drawIndicator(element, option, painter);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void polish(QWidget* widget) override
    {
        // This runs again at a repolish, such as setStyleProperty() asks for, so dressCalendar()
        // can meet the same calendar more than once.
        QProxyStyle::polish(widget);
        // A calendar made anywhere wears the theme and speaks Polish.
        if (auto* calendar = qobject_cast<QCalendarWidget*>(widget)) {
            dressCalendar(calendar);
        }
    }
    using QProxyStyle::polish;

private:
    // A check box or radio button in the theme's colours: Fusion derives its
    // edge from the window colour, which on this dark theme all but vanishes.
    static void drawIndicator(PrimitiveElement element, const QStyleOption* option,
                              QPainter* painter)
    {
        namespace c = theme::colors;
        // A partly checked box (State_NoChange) counts as on and takes the accent fill; only its
        // mark differs.
        const bool on = option->state & (State_On | State_NoChange);
        const bool enabled = option->state & State_Enabled;
        QColor edge = on ? c::accentFill : c::outlineBorder;
        QColor fill = on ? c::accentFill : c::surface;
        if (!enabled) {
            edge = c::border;
            fill = on ? c::border : c::surface;
        }
        // Hover touches only an enabled, unchecked control: a checked one keeps its accent edge
        // and a disabled one its border colour.
        if (enabled && !on && (option->state & State_MouseOver)) {
            edge = c::textMuted;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so half a pixel of inset puts the 1 pixel edge on whole
        // pixels inside the rectangle: 16 by 16 at the origin becomes a 15 by 15 box from 0.5 to
        // 15.5.
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->setPen(QPen(edge, 1));
        painter->setBrush(fill);
        const QColor mark = enabled ? c::onAccent : c::textMuted;
        if (element == PE_IndicatorRadioButton) {
            painter->drawEllipse(box);
            if (on) {
                const qreal r = box.width() * 0.22;
                painter->setPen(Qt::NoPen);
                painter->setBrush(mark);
                painter->drawEllipse(box.center(), r, r);
            }
        } else {
            painter->drawRoundedRect(box, 3, 3);
            painter->setPen(QPen(mark, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            const qreal w = box.width();
            const qreal h = box.height();
            const QPointF o = box.topLeft();
            // Tested before State_On, so the dash wins if both are set. In a box 15 wide it runs
            // from 4.2 to 10.8 at half height; an unchecked box gets no mark.
            if (option->state & State_NoChange) {
                painter->drawLine(o + QPointF(w * 0.28, h * 0.5), o + QPointF(w * 0.72, h * 0.5));
            } else if (option->state & State_On) {
                // Left end, low corner and right tip of the tick as fractions of the box, so that
                // it scales along: in a 15 by 15 box they lie at (3.6, 7.8), (6.3, 10.5) and
                // (11.4, 4.5) from its corner.
                const QPointF points[] = {o + QPointF(w * 0.24, h * 0.52),
                                          o + QPointF(w * 0.42, h * 0.7),
                                          o + QPointF(w * 0.76, h * 0.3)};
                painter->drawPolyline(points, 3);
            }
        }
        painter->restore();
    }
};

// HexRgb leaves the alpha out, so a translucent colour has to go through rgba() instead.
QString hex(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

// The stylesheet, written with @names for the theme colours.
const char* const kStyleTemplate = R"(
QToolTip {
    background-color: @card; color: @text; border: 1px solid @border; border-radius: 4px;
    padding: 4px 6px; font-size: 12px;
}
QLabel[tone="secondary"] { color: @textSecondary; }
QLabel[tone="muted"] { color: @textMuted; }
QLabel[tone="accent"] { color: @accent; }
QLabel[tone="error"] { color: @error; }

QPushButton {
    background-color: transparent; color: @text; border: 1px solid @outlineBorder;
    border-radius: 6px; padding: 7px 16px; font-size: 14px; font-weight: 600; min-height: 20px;
}
QPushButton:hover { background-color: @hover; }
QPushButton:pressed { background-color: @pressed; }
QPushButton[focusRing="true"]:focus { border-color: @accent; }
QPushButton:disabled { color: @textMuted; border-color: @border; }
QPushButton[variant="filled"] {
    background-color: @accentFill; color: @onAccent; border: none; padding: 8px 17px;
}
QPushButton[variant="filled"]:hover { background-color: @accentHover; }
QPushButton[variant="filled"]:pressed { background-color: @accentPressed; }
QPushButton[variant="filled"][focusRing="true"]:focus { border: 2px solid @text; padding: 6px 15px; }
QPushButton[variant="filled"]:disabled { background-color: @border; color: @textMuted; }
QPushButton[variant="text"] {
    background-color: transparent; color: @accent; border: none; padding: 8px 12px;
}
QPushButton[variant="text"]:hover { background-color: @accentHoverFaint; }
QPushButton[variant="text"][focusRing="true"]:focus { background-color: @accentHoverFaint; }
QPushButton[variant="text"]:disabled { color: @textMuted; }
QPushButton[variant="tonal"] {
    background-color: @accentContainer; color: @accent; border: none; padding: 7px 12px;
    font-size: 13px;
}
QPushButton[variant="tonal"]:hover { background-color: @accentContainerHover; }
QPushButton[variant="tonal"][focusRing="true"]:focus { border: 1px solid @accent; padding: 6px 11px; }
QPushButton[variant="tonal"]:disabled { background-color: @surface; color: @textMuted; }

QToolButton[variant="icon"] {
    background-color: transparent; border: none; border-radius: 4px; padding: 2px;
}
QToolButton[variant="icon"]:hover { background-color: @hover; }
QToolButton[variant="icon"]:pressed { background-color: @pressed; }
QToolButton[variant="icon"][focusRing="true"]:focus { border: 2px solid @accent; padding: 0px; }

QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox, QComboBox {
    background-color: @surface; color: @text; border: 1px solid @outlineBorder; border-radius: 6px;
    padding: 6px 8px; selection-background-color: @accentFill; selection-color: @onAccent;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus {
    border: 2px solid @accent; padding: 5px 7px;
}
QLineEdit[error="true"], QPlainTextEdit[error="true"], QTextEdit[error="true"],
QAbstractSpinBox[error="true"], QComboBox[error="true"] { border-color: @error; }
QLineEdit:disabled, QPlainTextEdit:disabled, QAbstractSpinBox:disabled, QComboBox:disabled {
    color: @textMuted;
}
QComboBox::drop-down {
    subcontrol-origin: border; subcontrol-position: top right; width: 24px; border: none;
    border-left: 1px solid @border; border-top-right-radius: 6px; border-bottom-right-radius: 6px;
}
QComboBox::drop-down:hover { background-color: @hover; }
QComboBox::down-arrow { image: url(:/theme/chevron-down.svg); width: 10px; height: 10px; }
QComboBox QAbstractItemView {
    background-color: @card; color: @text; border: 1px solid @border;
    selection-background-color: @accentContainer; selection-color: @text; outline: none;
}

QFrame[divider="true"] { background-color: @border; border: none; }

QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:vertical, QScrollBar::handle:horizontal {
    background-color: @outlineBorder; border-radius: 3px; min-height: 24px; min-width: 24px;
}
QScrollBar::handle:hover { background-color: @textMuted; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QAbstractSpinBox { padding-right: 24px; }
QAbstractSpinBox:focus { padding-right: 23px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button {
    subcontrol-origin: border; width: 22px; background: transparent; border: none;
    border-left: 1px solid @border;
}
QAbstractSpinBox::up-button { subcontrol-position: top right; border-top-right-radius: 6px; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; border-bottom-right-radius: 6px; }
QAbstractSpinBox::up-button:hover, QAbstractSpinBox::down-button:hover { background-color: @hover; }
QAbstractSpinBox::up-button:pressed, QAbstractSpinBox::down-button:pressed {
    background-color: @pressed;
}
QAbstractSpinBox::up-arrow { image: url(:/theme/chevron-up.svg); width: 10px; height: 10px; }
QAbstractSpinBox::down-arrow { image: url(:/theme/chevron-down.svg); width: 10px; height: 10px; }
QDateEdit::drop-down {
    subcontrol-origin: border; subcontrol-position: top right; width: 22px; border: none;
    border-left: 1px solid @border;
}

QCalendarWidget QWidget#qt_calendar_navigationbar {
    background-color: @card; border: 1px solid @border; border-bottom: none;
    border-top-left-radius: 6px; border-top-right-radius: 6px;
}
QCalendarWidget QToolButton {
    color: @text; background-color: transparent; border: none; border-radius: 4px;
    padding: 4px 8px; font-size: 14px; font-weight: 600;
}
QCalendarWidget QToolButton:hover { background-color: @hover; }
QCalendarWidget QToolButton:pressed { background-color: @pressed; }
QCalendarWidget QToolButton::menu-indicator { image: none; width: 0; }
QCalendarWidget QSpinBox { padding: 2px 26px 2px 6px; }
QCalendarWidget QAbstractItemView {
    background-color: @surface; color: @text; border: 1px solid @border;
    selection-background-color: @accentFill; selection-color: @onAccent; outline: none;
}
QCalendarWidget QAbstractItemView:disabled { color: @textMuted; }

QMenu { background-color: @card; color: @text; border: 1px solid @border; padding: 4px; }
QMenu::item { padding: 6px 16px; border-radius: 4px; }
QMenu::item:selected { background-color: @accentContainer; }
)";

}  // namespace

void buildAppTheme(QApplication& app)
{
    icons::registerIconFont();
    // The application takes ownership of the style. It goes in before the palette, so the palette
    // set below is the one that stands.
    QApplication::setStyle(new AppStyle);
    installFocusRings(app);
    installAccessibility();
    // Of several filters on one object, the last installed sees an event first, so this one can
    // consume an Enter before the focus watcher gets its KeyPress. The watcher still learns of the
    // keyboard from the ShortcutOverride that precedes a typed key.
    installEnterPresses(app);
    QApplication::setPalette(theme::palette());
    // fontPx() starts from the application font, so later calls build on the one set here.
    QApplication::setFont(theme::font(theme::TextRole::bodyMedium));
    app.setStyleSheet(theme::styleSheet());
}

namespace theme {

// Replaces the alpha (0 to 1) and does not multiply it: 0.5 on a half-transparent colour gives
// 0.5, not 0.25.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// Writes the alpha on a scale of 0 to 255, rounded: 0.05 is 12.75 and becomes 13, 0.10 is 25.5 and
// becomes 26. An alpha that the colour itself carries is ignored.
QString rgba(const QColor& color, qreal alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(qRound(alpha * 255));
}

// The size is set in points because those may be fractional, while QFont's pixel size is a whole
// number: 13.5 px becomes 10.125 pt. The weight set is drawnWeight()'s answer, not the argument
// itself. The letter spacing is in pixels and may be negative, which draws the letters closer
// together.
QFont fontPx(qreal px, int weight, qreal letterSpacing)
{
    QFont f = QApplication::font();
    f.setFamily(uiFamily());
    // Widget fonts are resolved at 96 logical dots per inch, so 1 px is 0.75 pt.
    f.setPointSizeF(px * 0.75);
    f.setWeight(static_cast<QFont::Weight>(drawnWeight(weight)));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

QFont font(TextRole role)
{
    switch (role) {
    case TextRole::displaySmall:
        return fontPx(26, QFont::Bold, -0.4);
    case TextRole::headlineSmall:
        return fontPx(20, QFont::Bold, -0.2);
    case TextRole::titleLarge:
        return fontPx(17, QFont::DemiBold);
    case TextRole::titleMedium:
        return fontPx(14.5, QFont::DemiBold);
    case TextRole::bodyLarge:
        return fontPx(14.5);
    case TextRole::bodyMedium:
        return fontPx(13.5);
    case TextRole::bodySmall:
        return fontPx(12.5);
    case TextRole::labelLarge:
        return fontPx(13, QFont::DemiBold);
    case TextRole::labelSmall:
        return fontPx(11, QFont::Bold, 0.7);
    case TextRole::dialogTitle:
        return fontPx(20, QFont::ExtraBold, -0.5);
    case TextRole::dialogBody:
        return fontPx(14.5);
    }
    // Reached only by a value without a case, which gets the bodyMedium size.
    return fontPx(13.5);
}

// Has to agree with toneFor(): this gives the colour itself, that one the stylesheet's word for
// it. In both, bodySmall and dialogBody are secondary and labelSmall is muted.
QColor textColor(TextRole role)
{
    switch (role) {
    case TextRole::bodySmall:
    case TextRole::dialogBody:
        return colors::textSecondary;
    case TextRole::labelSmall:
        return colors::textMuted;
    default:
        return colors::text;
    }
}

// Gives an empty string, never null, for roles in the plain text colour; makeLabel() relies on
// that when it reads the first character.
const char* toneFor(TextRole role)
{
    switch (role) {
    case TextRole::bodySmall:
    case TextRole::dialogBody:
        return "secondary";
    case TextRole::labelSmall:
        return "muted";
    default:
        return "";
    }
}

QLabel* makeLabel(const QString& text, TextRole role, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Set before the text, so that text which looks like HTML is shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font(role));
    const char* tone = toneFor(role);
    if (*tone) {
        // A plain setProperty() is enough here: the label is new, and the tone is in place before
        // it is first polished.
        label->setProperty("tone", QString::fromLatin1(tone));
    }
    return label;
}

// Meant for widgets that may already be polished, for instance to switch error or variant. Equal
// values are not filtered out, so each call pays for a repolish. The widget must not be null.
void setStyleProperty(QWidget* widget, const char* name, const QVariant& value)
{
    widget->setProperty(name, value);
    // The stylesheet matches properties when a widget is polished.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

QFrame* makeDivider(QWidget* parent, Qt::Orientation orientation)
{
    auto* line = new QFrame(parent);
    // The line is the frame's background, coloured by the stylesheet's divider rule. Only its
    // thickness is fixed, at 1; its length is left to the layout.
    line->setProperty("divider", true);
    line->setFrameShape(QFrame::NoFrame);
    if (orientation == Qt::Horizontal) {
        line->setFixedHeight(1);
    } else {
        line->setFixedWidth(1);
    }
    return line;
}

QPalette palette()
{
    QPalette p;
    // Without a colour group, setColor() writes the active, inactive and disabled groups alike, so
    // a window keeps its colours when it loses the focus.
    auto all = [&p](QPalette::ColorRole role, const QColor& c) {
        p.setColor(role, c);
    };
    all(QPalette::Window, colors::background);
    all(QPalette::WindowText, colors::text);
    all(QPalette::Base, colors::surface);
    all(QPalette::AlternateBase, colors::card);
    all(QPalette::ToolTipBase, colors::card);
    all(QPalette::ToolTipText, colors::text);
    all(QPalette::PlaceholderText, colors::textMuted);
    all(QPalette::Text, colors::text);
    all(QPalette::Button, colors::surface);
    all(QPalette::ButtonText, colors::text);
    all(QPalette::BrightText, colors::onAccent);
    all(QPalette::Highlight, colors::accentFill);
    all(QPalette::HighlightedText, colors::onAccent);
    all(QPalette::Link, colors::accent);
    all(QPalette::LinkVisited, colors::accent);
    all(QPalette::Light, colors::outlineBorder);
    all(QPalette::Midlight, colors::outlineBorder);
    all(QPalette::Mid, colors::border);
    all(QPalette::Dark, colors::background);
    all(QPalette::Shadow, QColor(0, 0, 0));
    // This must follow the calls above, which would overwrite the disabled colours.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, colors::textMuted);
    }
    p.setColor(QPalette::Disabled, QPalette::Highlight, colors::border);
    return p;
}

QString styleSheet()
{
    namespace c = colors;
    // The hover and pressed shades are derived, so they follow a change of the base colour:
    // lighter(130) multiplies its brightness by 1.3, and darker(115) divides it by 1.15.
    const std::pair<const char*, QString> names[] = {
        // Longer names first, so that no name is replaced inside a longer one.
        {"@accentContainerHover", hex(c::accentContainer.lighter(130))},
        {"@accentContainer", hex(c::accentContainer)},
        {"@accentHoverFaint", rgba(c::accent, 0.10)},
        {"@accentFill", hex(c::accentFill)},
        {"@accentHover", hex(c::accentFill.lighter(108))},
        {"@accentPressed", hex(c::accentFill.darker(115))},
        {"@accent", hex(c::accent)},
        {"@onAccent", hex(c::onAccent)},
        {"@background", hex(c::background)},
        {"@surface", hex(c::surface)},
        {"@card", hex(c::card)},
        {"@outlineBorder", hex(c::outlineBorder)},
        {"@border", hex(c::border)},
        {"@textSecondary", hex(c::textSecondary)},
        {"@textMuted", hex(c::textMuted)},
        {"@text", hex(c::text)},
        {"@error", hex(c::error)},
        {"@hover", rgba(QColor(255, 255, 255), 0.05)},
        {"@pressed", rgba(QColor(255, 255, 255), 0.09)},
    };
    // In the template, a border that thickens on focus takes its width from the padding, so the
    // control keeps its size: a filled button goes from 0 + 8 to 2 + 6 vertically, a text field
    // from 1 + 6 to 2 + 5. Change the two together.
    QString sheet = QString::fromLatin1(kStyleTemplate);
    // Each pass runs over the whole sheet, so the order counts: with @accent first, @accentFill
    // would turn into a colour followed by "Fill". The values hold no @, so later passes leave
    // them alone. A name missing from the list stays in the sheet as written.
    for (const auto& [name, value] : names) {
        sheet.replace(QLatin1String(name), value);
    }
    return sheet;
}

}  // namespace theme
}  // namespace welmora::views
