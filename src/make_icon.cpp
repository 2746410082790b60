// Writes the executable's icon file from the brand drawing: make_icon <path>.
// Run by the build on Windows, where the icon goes into the executable.
#include "views/platform/IconFile.h"
#include "views/widgets/BrandLogoTile.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    if (argc != 2) {
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QList<QImage> images;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        images.append(welmora::views::BrandLogoTile::tileImage(size));
    }
    return welmora::views::writeIconFile(images, QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
