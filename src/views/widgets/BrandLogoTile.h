#pragma once

#include <QWidget>

class QSvgRenderer;

namespace welmora::views {

// The 48 x 48 tile of the sidebar's brand block with the car drawing.
class BrandLogoTile : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 48;
    static inline const char* const drawingPath = ":/brand/PremiumExecutiveSedan.svg";

    explicit BrandLogoTile(QWidget* parent = nullptr);

    // Whether the drawing was found in the resources.
    bool hasDrawing() const;

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSvgRenderer* drawing_;
};

}  // namespace welmora::views
