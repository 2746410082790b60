#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>
#include <QWidget>

namespace welmora::services {
class Thumbnails;
}

namespace welmora::settings {

// The box that shows the logo scaled to fit, or an image icon without one,
// on white as the protocol prints it, with the theme's control border so the
// paper's edge reads on the dark page.
class LogoPreview : public QWidget {
public:
    LogoPreview(services::Thumbnails& thumbnails, QWidget* parent);

    // The file to show; the image is read again only when the path changes,
    // off the window thread and only as large as the box shows it.
    void setFile(const QString& path);
    bool showsImage() const { return !image_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QRectF imageArea() const { return QRectF(rect()).adjusted(6, 6, -6, -6); }
    QCoro::Task<void> load(QString path);

    services::Thumbnails& thumbnails_;
    QString path_;
    QImage image_;
};

}  // namespace welmora::settings
