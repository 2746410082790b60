/*
 * Builds the read-only cards and checklist lines of the page for a closed protocol. Each public
 * function returns a new widget without a parent, which the caller must place in a layout or
 * otherwise own. They keep no state and follow no later change: new data means building the widget
 * again. Values that are not known arrive as empty optionals and are shown as a dash or as a
 * neutral line, so the cards can be made before the records are loaded.
 */
#include "protocols/ui/SecuredSections.h"

#include "protocols/core/ClosingTexts.h"
#include "views/theme/Icons.h"
#include "views/theme/StatusTone.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/CopyButton.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"
#include "views/widgets/TextHelpers.h"
#include "views/widgets/WrapLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include <algorithm>

namespace welmora::protocols {

namespace c = views::theme::colors;
namespace theme = views::theme;
using views::StatusTone;
using views::icons::Glyph;

namespace {

// Turns the stored moment into local time and formats it with a fixed Polish locale, so that month
// names match the rest of the texts whatever language the system is set to.
QString localText(const store::DateTime& moment, const QString& pattern)
{
    return QLocale(QLocale::Polish, QLocale::Poland)
        .toString(moment.toLocal().toQDateTime(), pattern);
}

// One fact of the facts card: icon, label in capitals, value, maybe a copy button.
// A copyable value is an identifier the user reads out or types elsewhere (the
// document number, the plate): it stays on one line, and its fact is as wide
// as it needs.
QWidget* fact(Glyph glyph, const QString& label, const QString& value, bool copyable,
              const QString& name)
{
    // The regular width of a fact and the least width of one with a copy button. Facts of equal
    // width line up in columns when the wrap layout breaks them into rows.
    constexpr int kFactWidth = 140;
    auto* box = new QWidget;
    box->setFixedWidth(kFactWidth);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(new views::IconView(glyph, c::textMuted, 14));
    QLabel* caption = theme::makeLabel(label.toUpper(), theme::TextRole::labelSmall);
    top->addWidget(caption, 1);
    column->addLayout(top);
    auto* valueRow = new QHBoxLayout;
    valueRow->setSpacing(4);
    // A copyable value gets one line and a wider box if it needs one; other values keep the fixed
    // width and may take two lines before they are cut.
    auto* text = new views::ElidedLabel(value, copyable ? 1 : 2);
    text->setObjectName(name);
    text->setFont(theme::fontPx(13.5, QFont::DemiBold));
    valueRow->addWidget(text, 1);
    // The width left for the value, needed below to work out its height. Without a copy button it
    // is the full 140, which setFixedWidth() has already applied although the box was never shown.
    int textWidth = box->width();
    // The dash stands for a missing value, so there is nothing to copy and the fact keeps its
    // regular width.
    if (copyable && value != QStringLiteral("—")) {
        auto* copy = new views::CopyButton(value, 13);
        copy->setObjectName(name + QStringLiteral("Copy"));
        valueRow->addWidget(copy, 0, Qt::AlignTop);
        // The box grows only if the value and the button need more than 140. Say the button takes
        // 20 and the spacing 4, so copyRoom is 24: a value 150 wide gives max(140, 174) - 24 = 150
        // and a box of 174, while one 60 wide gives max(140, 84) - 24 = 116 and the box stays at
        // 140.
        const int copyRoom = copy->sizeHint().width() + valueRow->spacing();
        textWidth = std::max(kFactWidth, text->sizeHint().width() + copyRoom) - copyRoom;
        box->setFixedWidth(textWidth + copyRoom);
    }
    // The wrap layout gives each fact its size hint: the value's two lines
    // are reserved here.
    text->setFixedHeight(text->heightForWidth(textWidth));
    column->addLayout(valueRow);
    column->addStretch(1);
    return box;
}

// The label does not wrap, so the row's size hint is its full natural width and the wrap layout
// moves whole bullets to the next row instead of breaking their text.
QWidget* bullet(const QString& text)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new views::IconView(Glyph::check, c::success, 14));
    QLabel* label = theme::makeLabel(text, theme::TextRole::bodySmall);
    layout->addWidget(label);
    return row;
}

}  // namespace

// A line of the checklist: a success, a warning, or (none) not known yet.
QWidget* makeSecuredCheckLine(const QString& text, const QString& name, std::optional<bool> success)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(12);
    // An empty optional does not compare equal to false, so only a definite failure counts as a
    // warning; an outcome not known yet does not.
    const bool warning = success == false;
    auto* icon =
        new views::IconView(warning ? Glyph::warning : Glyph::checkCircle,
                            !success ? (warning ? c::warning : c::textMuted) : c::success, 18);
    // The icon's object name tells the cases apart: checklistLine2 has checklistLine2Warning after
    // a failure and checklistLine2Icon otherwise, also while the outcome is unknown.
    icon->setObjectName(name + (warning ? QStringLiteral("Warning") : QStringLiteral("Icon")));
    icon->setFilled(true);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    QLabel* label = theme::makeLabel(text, theme::TextRole::bodyMedium);
    label->setObjectName(name);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return row;
}

// Judges the photos by how many recommended angles they cover, not by how many there are: several
// photos of one angle do not stand in for a missing one.
QWidget* makeShotCompletenessCard(const std::vector<store::Photo>& photos)
{
    const int covered = coveredRecommendedAngles(photos);
    // Ten covered angles are enough for the success look; with 9 the card turns to the warning
    // tone. The number is fixed here and has to be kept in step with the set that
    // coveredRecommendedAngles() counts.
    const bool complete = covered >= 10;
    const StatusTone tone = complete ? StatusTone::success : StatusTone::warning;
    // One colour serves both the card and its icon, so the two cannot show different outcomes.
    const QColor colour = views::toneColors(tone).foreground;
    auto* card = new views::SurfaceCard(nullptr, 16, colour);
    card->setObjectName(QStringLiteral("shotCompleteness"));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* icon = new views::IconView(complete ? Glyph::checkCircle : Glyph::warning, colour, 20);
    icon->setFilled(complete);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(
        theme::makeLabel(QStringLiteral("Kompletność ujęć"), theme::TextRole::titleMedium));
    QLabel* text = theme::makeLabel(shotCompletenessText(covered), theme::TextRole::bodyMedium);
    text->setObjectName(QStringLiteral("shotCompletenessText"));
    text->setWordWrap(true);
    texts->addWidget(text);
    row->addLayout(texts, 1);
    card->body()->addLayout(row);
    return card;
}

// The number and closing time come from the protocol itself and are there from the first drawing.
// The client and vehicle are empty until loaded, and also if they could not be found; both cases
// show a dash.
QWidget* makeSecuredFactsCard(const store::Protocol& protocol,
                              const std::optional<store::Client>& client,
                              const std::optional<store::Vehicle>& vehicle)
{
    auto* card = new views::SurfaceCard(nullptr, 16);
    card->setObjectName(QStringLiteral("securedFacts"));
    card->body()->setSpacing(14);
    auto* box = new QWidget;
    auto* wrap = new views::WrapLayout(box, 16, 14);
    const std::optional<store::DateTime> closed = protocol.finalizedAt();
    const QString dash = QStringLiteral("—");
    wrap->addWidget(fact(Glyph::file, QStringLiteral("Numer"), protocol.documentNumber(), true,
                         QStringLiteral("factNumber")));
    wrap->addWidget(fact(Glyph::clock, QStringLiteral("Zamknięto"),
                         closed ? localText(*closed, QStringLiteral("d MMMM yyyy, HH:mm")) : dash,
                         false, QStringLiteral("factClosed")));
    wrap->addWidget(fact(Glyph::person, QStringLiteral("Klient"),
                         client ? client->fullName() : dash, false, QStringLiteral("factClient")));
    // Marked copyable even when the vehicle is missing: fact() recognises the dash and leaves the
    // copy button out. The dash here must therefore stay the same character as the one tested
    // there.
    wrap->addWidget(fact(Glyph::vehicles, QStringLiteral("Pojazd"),
                         vehicle ? vehicle->registrationNumber() : dash, true,
                         QStringLiteral("factVehicle")));
    card->body()->addWidget(box);
    auto* pill = new views::StatusPill(QStringLiteral("Zamknięty"), StatusTone::neutral);
    pill->setObjectName(QStringLiteral("securedClosedPill"));
    card->body()->addWidget(pill, 0, Qt::AlignLeft);
    return card;
}

// The upper part is fixed text; only the history depends on the argument. An empty list leaves out
// the divider and the heading as well, so no empty section appears while the events are still
// loading.
QWidget* makeDocumentSecurityCard(const std::vector<store::AuditEvent>& events)
{
    auto* card = new views::SurfaceCard(nullptr, 16);
    card->setObjectName(QStringLiteral("documentSecurity"));
    card->body()->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new views::IconView(Glyph::shield, c::success, 22), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(
        theme::makeLabel(QStringLiteral("Dokument zabezpieczony"), theme::TextRole::titleMedium));
    QLabel* text = theme::makeLabel(
        QStringLiteral("Ten protokół i cała jego dokumentacja są zapisane lokalnie na tym "
                       "komputerze i nie da się ich już po cichu zmienić."),
        theme::TextRole::bodySmall);
    text->setWordWrap(true);
    texts->addWidget(text);
    head->addLayout(texts, 1);
    card->body()->addLayout(head);

    auto* bullets = new QWidget;
    auto* wrap = new views::WrapLayout(bullets, 18, 8);
    // The literals hold Polish letters as UTF-8 bytes in plain char strings, which is why they are
    // converted with fromUtf8().
    for (const char* line : {"Podpisany kryptograficznie", "Niezmienny po zamknięciu",
                             "Dane wyłącznie lokalnie", "Historia w dzienniku audytu"}) {
        wrap->addWidget(bullet(QString::fromUtf8(line)));
    }
    card->body()->addWidget(bullets);

    if (!events.empty()) {
        card->body()->addWidget(theme::makeDivider());
        card->body()->addWidget(theme::makeLabel(QStringLiteral("HISTORIA TEGO DOKUMENTU"),
                                                 theme::TextRole::labelSmall));
        auto* history = new QWidget;
        history->setObjectName(QStringLiteral("securedHistory"));
        auto* list = new QVBoxLayout(history);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(6);
        // Rows follow the order of the given list; nothing is sorted here.
        for (const store::AuditEvent& event : events) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            QLabel* time =
                theme::makeLabel(localText(event.timestamp(), QStringLiteral("dd.MM.yyyy HH:mm")),
                                 theme::TextRole::bodySmall);
            // Each row is a layout of its own, so the fixed width is what makes the descriptions
            // start at the same place in all rows.
            time->setFixedWidth(130);
            row->addWidget(time, 0, Qt::AlignTop);
            QLabel* line = theme::makeLabel(views::auditEventLine(event.action(), event.details()),
                                            theme::TextRole::bodyMedium);
            line->setObjectName(QStringLiteral("historyLine"));
            line->setWordWrap(true);
            row->addWidget(line, 1);
            list->addLayout(row);
        }
        card->body()->addWidget(history);
    }
    return card;
}

}  // namespace welmora::protocols
