#pragma once

#include "sync/core/SyncServer.h"

#include <QString>

#include <vector>

class QWidget;

namespace welmora::sync {

// A word-wrapped label breaks only between words; an event text may hold a
// long run without spaces (an item id), which would push the label past its
// card. A zero-width space after every few characters of such a run lets it
// break there too.
QString breakable(const QString& text);

// One line of the sync log: the event's icon in its colour and its text.
QWidget* eventTile(const SyncServerEvent& event);

// The column "Przebieg": its title and the log's card with a tile for each
// of `events`, or a waiting line without any. `tilesHost` is set to the
// widget whose layout holds the tiles, for the ones that come later.
QWidget* eventLogColumn(const std::vector<SyncServerEvent>& events, QWidget*& tilesHost);

}  // namespace welmora::sync
