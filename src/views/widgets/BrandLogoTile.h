#pragma once

#include <QIcon>
#include <QImage>
#include <QWidget>

class QPainter;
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

    // The tile with the drawing painted into `tile` (any size), scaled from
    // its 48 x 48 design.
    static void paintTile(QPainter& painter, const QRectF& tile, QSvgRenderer& drawing);
    // The tile as a square image of `size` pixels, transparent around it.
    static QImage tileImage(int size);
    // The program's icon: the tile at the sizes windows and the taskbar use.
    static QIcon applicationIcon();

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSvgRenderer* drawing_;
};

}  // namespace welmora::views
