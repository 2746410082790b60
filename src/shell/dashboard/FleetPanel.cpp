/*
 * Turns the deliveries of a fleet stream into the content of one slot. watchFleet() registers
 * rebuild(), which shows an error card or hands the snapshot to the subclass's showSnapshot();
 * that one asks takeShownKey() whether to build at all.
 */
#include "shell/dashboard/FleetPanel.h"

#include "shell/dashboard/ContentSlot.h"
#include "shell/dashboard/DashboardWidgets.h"
#include "shell/dashboard/LoadingCard.h"

#include <QVBoxLayout>

namespace welmora::shell {

FleetPanel::FleetPanel(services::AppServices& services, fleet::FleetStream* fleet,
                       QString errorMessage, QWidget* parent)
    : QWidget(parent),
      services_(services),
      stream_(fleet),
      errorMessage_(std::move(errorMessage)),
      slot_(new ContentSlot)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slot_);
    slot_->setContent(new LoadingCard);
}

void FleetPanel::watchFleet()
{
    stream_->listen(this, [this](const fleet::FleetStream&) { rebuild(); });
}

bool FleetPanel::takeShownKey(const QString& key)
{
    if (key == shownKey_) {
        return false;
    }
    shownKey_ = key;
    return true;
}

void FleetPanel::setContent(QWidget* content)
{
    slot_->setContent(content);
}

void FleetPanel::rebuild()
{
    if (stream_->hasError()) {
        // The error card has replaced the content, so the key is forgotten; otherwise the same
        // figures after a recovery would match it and the error would stay on show.
        shownKey_.clear();
        slot_->setContent(panelError(errorMessage_, stream_->errorText()));
        return;
    }
    showSnapshot(stream_->value());
}

}  // namespace welmora::shell
