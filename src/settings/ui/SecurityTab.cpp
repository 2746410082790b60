/*
 * Builds the whole tab once, in the constructor, and keeps no pointers to its parts: a card with
 * three bullets stands above a panel that is given the audit log. The bullets are fixed texts, not
 * derived from any state, so a change in how protocols are signed, logged or stored has to be
 * carried over to them by hand.
 */
#include "settings/ui/SecurityTab.h"

#include "settings/ui/AuditLogPanel.h"
#include "settings/ui/SettingsSections.h"
#include "settings/ui/SettingsText.h"
#include "views/theme/Icons.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/SurfaceCard.h"

#include <QVBoxLayout>

namespace welmora::settings {

using views::icons::Glyph;

SecurityTab::SecurityTab(store::AuditLog& log, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("securityTab"));
    auto* mechanisms = card();
    mechanisms->body()->addWidget(new views::SectionHeader(
        Glyph::shield, QStringLiteral("Trzy realne mechanizmy, nie obietnice")));
    mechanisms->body()->addWidget(iconBullet(
        Glyph::key, QStringLiteral("Każdy zamknięty protokół dostaje podpis kryptograficzny "
                                   "(Ed25519) urządzenia, na którym powstał — dowolna zmiana po "
                                   "fakcie unieważnia podpis.")));
    mechanisms->body()->addWidget(
        iconBullet(Glyph::history,
                   QStringLiteral("Dziennik zdarzeń poniżej jest append-only — bazy danych nie "
                                  "da się poprosić o skasowanie ani edycję wpisu, także "
                                  "ręcznie, z pominięciem programu.")));
    mechanisms->body()->addWidget(iconBullet(
        Glyph::lock, QStringLiteral("Dane nigdy nie opuszczają tego komputera bez Twojej wyraźnej "
                                    "akcji (eksport, kopia zapasowa) — program nie ma konta w "
                                    "chmurze ani stałego połączenia z serwerem.")));

    // The scrolling column is the tab's one direct child, and with zero margins it reaches the
    // edges, which puts its scroll bar at the edge of the tab.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        scrollingColumn({section(QStringLiteral("Jak chronimy Twoje dane"), mechanisms),
                         section(QStringLiteral("Dziennik zdarzeń"), new AuditLogPanel(log))},
                        QStringLiteral("securityColumn")));
}

}  // namespace welmora::settings
