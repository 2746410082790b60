/*
 * Turns sync server events into the widgets of the log column. The event's kind picks an icon and
 * a colour, and its text is given extra break points before it goes into a word-wrapped label. The
 * column builds one tile for each event it is given and hands back the widget that holds them, so
 * that later events can be added to the same layout.
 */
#include "sync/ui/SyncEventTiles.h"

#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/widgets/SectionTitle.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace welmora::sync {

using views::icons::Glyph;
using views::theme::TextRole;

namespace {

// The error kind leaves the switch for the shared return, which also serves any value outside the
// enumeration. The same pattern picks the glyph below.
QColor eventColor(SyncServerEventKind kind)
{
    switch (kind) {
    case SyncServerEventKind::paired:
        return views::toneColors(views::StatusTone::info).foreground;
    case SyncServerEventKind::received:
        return views::toneColors(views::StatusTone::neutral).foreground;
    case SyncServerEventKind::sent:
        return views::toneColors(views::StatusTone::success).foreground;
    case SyncServerEventKind::error:
        break;
    }
    return views::toneColors(views::StatusTone::danger).foreground;
}

Glyph eventGlyph(SyncServerEventKind kind)
{
    switch (kind) {
    case SyncServerEventKind::paired:
        return Glyph::phone;
    case SyncServerEventKind::received:
        return Glyph::download;
    case SyncServerEventKind::sent:
        return Glyph::upload;
    case SyncServerEventKind::error:
        break;
    }
    return Glyph::warning;
}

}  // namespace

QString breakable(const QString& text)
{
    constexpr int kRun = 16;
    QString out;
    // Room for one extra character per 16: a text of 40 characters reserves 42.
    out.reserve(text.size() + text.size() / kRun);
    int run = 0;
    for (const QChar ch : text) {
        out += ch;
        // Counts UTF-16 units since the last white space or inserted break, so an unbroken id of
        // 40 characters gets breaks after the 16th and the 32nd.
        run = ch.isSpace() ? 0 : run + 1;
        // A break must not split a surrogate pair. If the 16th unit is a high surrogate, the run
        // goes on to 17 and the break follows the low one, which is why the test is not for
        // equality.
        if (run >= kRun && !ch.isHighSurrogate()) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out;
}

QWidget* eventTile(const SyncServerEvent& event)
{
    // Created without a parent; the layout it is added to gives it one.
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("syncEventTile"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(10);
    auto* icon = new QLabel;
    icon->setPixmap(views::icons::pixmap(eventGlyph(event.kind), eventColor(event.kind), 16));
    auto* text = views::theme::makeLabel(breakable(event.text), TextRole::bodyMedium);
    text->setObjectName(QStringLiteral("syncEventText"));
    views::theme::setTone(text, "muted");
    text->setWordWrap(true);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

QWidget* eventLogColumn(const std::vector<SyncServerEvent>& events, QWidget*& tilesHost)
{
    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(12);
    rightLayout->addWidget(new views::SectionTitle(QStringLiteral("Przebieg")));
    auto* log = new views::SurfaceCard;
    log->setObjectName(QStringLiteral("syncLog"));
    tilesHost = new QWidget;
    auto* tiles = new QVBoxLayout(tilesHost);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(0);
    log->body()->addWidget(tilesHost);
    if (events.empty()) {
        // The waiting line is an ordinary entry of the tiles' layout, so it stays there beside
        // later tiles until someone removes it.
        auto* waiting =
            views::theme::makeLabel(QStringLiteral("Czekam na telefon…"), TextRole::bodyMedium);
        views::theme::setTone(waiting, "muted");
        waiting->setAlignment(Qt::AlignCenter);
        tiles->addWidget(waiting);
    }
    for (const SyncServerEvent& event : events) {
        tiles->addWidget(eventTile(event));
    }
    rightLayout->addWidget(log);
    // The stretch takes the spare height, which keeps the title and the card at the top.
    rightLayout->addStretch(1);
    return right;
}

}  // namespace welmora::sync
