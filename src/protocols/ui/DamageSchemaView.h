#pragma once

#include "store/records/Records.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace welmora::protocols {

// The kinds met on the schema and the notes of its markers, under the drawings.
class DamageLegend : public QWidget {
    Q_OBJECT

public:
    DamageLegend(const std::vector<store::DamageMarker>& markers,
                 const std::vector<store::DamageMarker>& issueMarkers, QWidget* parent = nullptr);

    // The lines as shown: the kinds first, then one line per note.
    QStringList lines() const { return lines_; }

private:
    QStringList lines_;
};

// The read-only damage schema of a protocol: one drawing per view that holds
// a marker (of the handover or of this protocol), and the legend. Without any
// marker it is one muted sentence.
class DamageSchemaView : public QWidget {
    Q_OBJECT

public:
    DamageSchemaView(const std::vector<store::DamageMarker>& markers,
                     const std::vector<store::DamageMarker>& issueMarkers,
                     const std::optional<QString>& issueLegendLabel,
                     const std::optional<QString>& registration, QWidget* parent = nullptr);
};

}  // namespace welmora::protocols
