#include "protocols/core/pdf/PdfVocabulary.h"

namespace welmora::protocols::pdf {

using store::DamageKind;
using store::DamageView;
using store::PhotoAngle;

QString angleLabel(PhotoAngle angle)
{
    switch (angle) {
    case PhotoAngle::front:
        return QStringLiteral("Przód");
    case PhotoAngle::frontLeft:
        return QStringLiteral("Lewy przód");
    case PhotoAngle::left:
        return QStringLiteral("Lewy bok");
    case PhotoAngle::rearLeft:
        return QStringLiteral("Lewy tył");
    case PhotoAngle::rear:
        return QStringLiteral("Tył");
    case PhotoAngle::rearRight:
        return QStringLiteral("Prawy tył");
    case PhotoAngle::right:
        return QStringLiteral("Prawy bok");
    case PhotoAngle::frontRight:
        return QStringLiteral("Prawy przód");
    case PhotoAngle::interior:
        return QStringLiteral("Wnętrze");
    case PhotoAngle::odometer:
        return QStringLiteral("Licznik");
    case PhotoAngle::other:
        return QStringLiteral("Inne");
    }
    return {};
}

const std::array<PhotoAngle, 10>& recommendedPhotoAngles()
{
    static const std::array<PhotoAngle, 10> angles{
        PhotoAngle::front,    PhotoAngle::frontLeft, PhotoAngle::left,  PhotoAngle::rearLeft,
        PhotoAngle::rear,     PhotoAngle::rearRight, PhotoAngle::right, PhotoAngle::frontRight,
        PhotoAngle::interior, PhotoAngle::odometer};
    return angles;
}

QString kindLetter(DamageKind kind)
{
    switch (kind) {
    case DamageKind::scratch:
        return QStringLiteral("R");
    case DamageKind::dent:
        return QStringLiteral("W");
    case DamageKind::chip:
        return QStringLiteral("O");
    case DamageKind::crack:
        return QStringLiteral("P");
    case DamageKind::missing:
        return QStringLiteral("B");
    case DamageKind::other:
        return QStringLiteral("?");
    }
    return {};
}

namespace {

QString kindLabel(DamageKind kind)
{
    switch (kind) {
    case DamageKind::scratch:
        return QStringLiteral("Rysa");
    case DamageKind::dent:
        return QStringLiteral("Wgniecenie");
    case DamageKind::chip:
        return QStringLiteral("Odprysk lakieru");
    case DamageKind::crack:
        return QStringLiteral("Pęknięcie");
    case DamageKind::missing:
        return QStringLiteral("Brak elementu");
    case DamageKind::other:
        return QStringLiteral("Inne");
    }
    return {};
}

}  // namespace

QString kindLegendLabel(DamageKind kind)
{
    return kindLetter(kind) + QStringLiteral(" — ") + kindLabel(kind);
}

QString viewLabel(DamageView view)
{
    switch (view) {
    case DamageView::top:
        return QStringLiteral("Z góry");
    case DamageView::left:
        return QStringLiteral("Lewa strona");
    case DamageView::right:
        return QStringLiteral("Prawa strona");
    case DamageView::front:
        return QStringLiteral("Przód");
    case DamageView::rear:
        return QStringLiteral("Tył");
    }
    return {};
}

double viewAspectRatio(DamageView view)
{
    switch (view) {
    case DamageView::top:
        return 530.0 / 1053.0;
    case DamageView::left:
    case DamageView::right:
        return 1283.0 / 392.0;
    case DamageView::front:
        return 753.0 / 539.0;
    case DamageView::rear:
        return 701.0 / 483.0;
    }
    return 1;
}

QRectF viewPlateBox(DamageView view)
{
    auto box = [](double cx, double cy, double w, double h) {
        return QRectF(cx - w / 2, cy - h / 2, w, h);
    };
    switch (view) {
    case DamageView::front:
        return box(0.499, 0.769, 0.4, 0.117);
    case DamageView::rear:
        return box(0.474, 0.463, 0.348, 0.168);
    default:
        return {};
    }
}

}  // namespace welmora::protocols::pdf
