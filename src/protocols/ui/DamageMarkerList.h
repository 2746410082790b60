#pragma once

#include "store/records/Records.h"

#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace welmora::protocols {

// The protocol's markers, one pressable row each (all views, oldest first),
// or a sentence that an empty map is information too.
class DamageMarkerList : public QWidget {
    Q_OBJECT

public:
    using EditAction = std::function<void(const store::DamageMarker& marker)>;

    explicit DamageMarkerList(EditAction edit, QWidget* parent = nullptr);

    void setMarkers(const std::vector<store::DamageMarker>& markers);
    // The rows' texts, for tests.
    QStringList rowTexts() const;

private:
    EditAction edit_;
    QVBoxLayout* column_;
};

}  // namespace welmora::protocols
