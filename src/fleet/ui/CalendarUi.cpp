/*
 * Builds small ready-made pieces of the calendar's interface: glyphs for event and reservation
 * kinds, the colour of a status dot, two message boxes and a danger-coloured button. The three
 * glyph functions form a chain from reservation kind to event kind to event style, and of these
 * only the last names icons, so an icon is changed in one place. Both box builders write their
 * texts through wrappedLabel and return a box without a parent, which the caller has to place in a
 * layout or otherwise own.
 */
#include "fleet/ui/CalendarUi.h"

#include "fleet/core/ReservationFormRules.h"
#include "views/theme/StatusTone.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Callout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::icons::Glyph;

namespace {

QLabel* wrappedLabel(const QString& text, qreal px, int weight, QColor color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text shows characters such as < or & in a message as they are, where Qt's automatic
    // detection could take them for rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(views::theme::fontPx(px, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // The label's own style sheet wins over a colour from a parent's or the application's sheet,
    // which the palette alone would not. name() gives #rrggbb, so any alpha of the colour is
    // dropped here.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

}  // namespace

Glyph eventStyleGlyph(FleetEventStyleKey key)
{
    // With no default branch, compilers can warn when a new style is not handled. The overdue
    // style and any value outside the enum reach the warning glyph below the switch.
    switch (key) {
    case FleetEventStyleKey::issue:
        return Glyph::person;
    case FleetEventStyleKey::reservation:
        return Glyph::calendarCheck;
    case FleetEventStyleKey::service:
        return Glyph::wrench;
    case FleetEventStyleKey::blocked:
        return Glyph::lock;
    case FleetEventStyleKey::overdue:
        break;
    }
    return Glyph::warning;
}

Glyph eventKindGlyph(FleetEventKind kind)
{
    switch (kind) {
    case FleetEventKind::issue:
        return eventStyleGlyph(FleetEventStyleKey::issue);
    case FleetEventKind::reservation:
        return eventStyleGlyph(FleetEventStyleKey::reservation);
    case FleetEventKind::service:
        return eventStyleGlyph(FleetEventStyleKey::service);
    case FleetEventKind::blocked:
        break;
    }
    return eventStyleGlyph(FleetEventStyleKey::blocked);
}

// Goes through the event kind so that a reservation in the editor and its event carry the same
// icon: service becomes FleetEventKind::service, then FleetEventStyleKey::service, and ends as the
// wrench.
Glyph reservationKindGlyph(store::ReservationKind kind)
{
    switch (kind) {
    case store::ReservationKind::service:
        return eventKindGlyph(FleetEventKind::service);
    case store::ReservationKind::blocked:
        return eventKindGlyph(FleetEventKind::blocked);
    case store::ReservationKind::reservation:
        break;
    }
    return eventKindGlyph(FleetEventKind::reservation);
}

QColor toneDotColor(store::StatusTone tone)
{
    return tone == store::StatusTone::neutral ? c::textMuted : views::toneColors(tone).foreground;
}

QWidget* editorNotice(const QString& title, const QString& message, const QString& objectName)
{
    auto* box = new views::Callout(views::StatusTone::warning);
    box->setObjectName(objectName);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    column->addWidget(wrappedLabel(title, 13, QFont::Bold, c::warning, box));
    QLabel* text = wrappedLabel(message, 12.5, QFont::Normal, c::text, box);
    // The message can be found by a name derived from the box: "saveError" gives "saveErrorText".
    text->setObjectName(objectName + QStringLiteral("Text"));
    column->addWidget(text);
    return box;
}

QWidget* conflictWarning(const std::vector<FleetEvent>& conflicts)
{
    auto* box = new views::Callout(views::StatusTone::danger);
    box->setObjectName(QStringLiteral("conflictWarning"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* icon = new views::IconView(Glyph::warning, c::error, 17, box);
    icon->setFilled(true);
    head->addWidget(icon);
    head->addWidget(
        wrappedLabel(QStringLiteral("Konflikt terminów"), 13.5, QFont::Bold, c::error, box), 1);
    column->addLayout(head);
    column->addWidget(
        wrappedLabel(QStringLiteral("Ten pojazd jest już zajęty w wybranym terminie:"), 12.5,
                     QFont::Normal, c::text, box));
    auto* list = new QVBoxLayout;
    list->setSpacing(2);
    for (const QString& line : conflictWarningLines(conflicts)) {
        QLabel* label = wrappedLabel(line, 12.5, QFont::Normal, c::text, box);
        // The lines share one object name, so a lookup by that name has to expect several labels.
        label->setObjectName(QStringLiteral("conflictLine"));
        list->addWidget(label);
    }
    column->addLayout(list);
    column->addWidget(wrappedLabel(
        QStringLiteral(
            "Zmień termin albo wybierz inny pojazd — lista wyżej pokazuje, które są wolne."),
        12.5, QFont::Normal, c::textSecondary, box));
    return box;
}

QPushButton* dangerOutlinedButton(const QString& text, const QString& objectName,
                                  std::function<void()> onClick, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    views::theme::setVariant(button, "outlined");
    button->setCursor(Qt::PointingHandCursor);
    // The error colour is used at three strengths: full for the text, 0.4 alpha for the border and
    // 0.1 for the hover background.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %2; }"
                                         "QPushButton:hover { background-color: %3; }")
                              .arg(c::error.name(), views::theme::rgba(c::error, 0.4),
                                   views::theme::rgba(c::error, 0.1)));
    // The button is also the context object, so the connection and the stored callback go away
    // with it. Whatever onClick captures must stay valid as long as the button can be clicked.
    QObject::connect(button, &QPushButton::clicked, button, std::move(onClick));
    return button;
}

}  // namespace welmora::fleet
