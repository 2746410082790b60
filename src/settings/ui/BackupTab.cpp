/*
 * Fills the tab with one scrolling column that holds a single BackupCard; the tab keeps no pointer
 * to it, since the card works alone.
 */
#include "settings/ui/BackupTab.h"

#include "settings/ui/BackupCard.h"
#include "settings/ui/SettingsSections.h"

#include <QVBoxLayout>

namespace welmora::settings {

BackupTab::BackupTab(services::AppServices& services, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("backupTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollingColumn({new BackupCard(services)}, QStringLiteral("backupColumn")));
}

}  // namespace welmora::settings
