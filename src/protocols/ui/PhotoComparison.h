#pragma once

#include "store/records/Records.h"

#include <QWidget>

#include <vector>

namespace welmora::services {
class AppServices;
}

namespace welmora::protocols {

// The handover's and the return's photos side by side, one row per angle:
// the handover's angles in order of first appearance, then those only the
// return has. Read-only.
class PhotoComparison : public QWidget {
    Q_OBJECT

public:
    PhotoComparison(const std::vector<store::Photo>& issuePhotos,
                    const std::vector<store::Photo>& returnPhotos, services::AppServices& services,
                    QWidget* parent = nullptr);

    // The rows' angle labels, in order.
    QStringList rowLabels() const { return rows_; }

private:
    QStringList rows_;
};

}  // namespace welmora::protocols
