#pragma once

#include "store/records/Records.h"

#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace welmora::views {
class IconView;
class SurfaceCard;
}  // namespace welmora::views

namespace welmora::protocols {

// The card "Różnice względem wydania" of a return's signature step: new
// markers, the mileage and the fuel against the handover, in the warning tone
// when anything differs and in the success tone otherwise.
class ReturnDifferences : public QWidget {
    Q_OBJECT

public:
    ReturnDifferences(store::Protocol returnProtocol, store::Protocol issue,
                      QWidget* parent = nullptr);

    // The return's live markers, from the step's markers stream.
    void showMarkers(const std::vector<store::DamageMarker>& markers);
    bool differs() const { return differs_; }

private:
    store::Protocol return_;
    store::Protocol issue_;
    views::SurfaceCard* card_;
    views::IconView* icon_;
    QLabel* title_;
    QVBoxLayout* lines_;
    bool differs_ = false;
};

}  // namespace welmora::protocols
