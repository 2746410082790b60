#pragma once

#include "store/platform/Clock.h"
#include "store/records/Enums.h"
#include "store/records/Records.h"
#include "store/sql/Watch.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace welmora::store {

// The damage markers of the protocols' damage maps. Markers of a finalized
// protocol are never changed here; deleting one only marks it deleted. Not
// audited.
class DamageMarkerRepository {
public:
    // Live markers one protocol may carry.
    static constexpr int kMaxLiveMarkers = 40;
    static constexpr int kNoteLimit = 5000;

    DamageMarkerRepository(Database& db, const Clock& clock);

    // The protocol's markers not marked deleted, oldest first.
    Watch<std::vector<DamageMarker>>* watchForProtocol(QObject* owner, QString protocolId);
    QCoro::Task<std::vector<DamageMarker>> getForProtocol(QString protocolId);

    // Completes when the protocol exists (also when marked deleted) and is a
    // draft; refuses otherwise.
    QCoro::Task<void> ensureDraft(QString protocolId);
    // The marker with that id, also when marked deleted; refuses when there is none.
    QCoro::Task<DamageMarker> getMarker(QString markerId);

    // A new marker at (x, y), each a fraction of the drawing from 0 to 1.
    QCoro::Task<DamageMarker> addMarker(QString protocolId, DamageView view, DamageKind kind,
                                        double x, double y, std::optional<QString> note);
    // Changes the kind and the note (a blank note clears it); the view and the
    // position stay.
    QCoro::Task<void> updateMarker(QString markerId, DamageKind kind, std::optional<QString> note);
    QCoro::Task<void> deleteMarker(QString markerId);

    // Whether a position lies on the drawing; not a number never does.
    static bool isOnDrawing(double fraction) { return fraction >= 0.0 && fraction <= 1.0; }

private:
    Database& db_;
    const Clock& clock_;
};

}  // namespace welmora::store
