#include "protocols/core/pdf/PdfVocabulary.h"

#include "protocols/core/DamageVocabulary.h"
#include "protocols/core/PhotoAngles.h"

// The document prints the same words and draws the same drawings as the
// screens: these are the shared ones under the names the document uses.
namespace welmora::protocols::pdf {

using store::DamageKind;
using store::DamageView;
using store::PhotoAngle;

QString angleLabel(PhotoAngle angle)
{
    return photoAngleLabel(angle);
}

const std::array<PhotoAngle, 10>& recommendedPhotoAngles()
{
    return kRecommendedAngles;
}

QString kindLetter(DamageKind kind)
{
    return damageKindLetter(kind);
}

QString kindLegendLabel(DamageKind kind)
{
    return damageKindLegendLabel(kind);
}

QString viewLabel(DamageView view)
{
    return damageViewLabel(view);
}

double viewAspectRatio(DamageView view)
{
    return damageViewAspectRatio(view);
}

QRectF viewPlateBox(DamageView view)
{
    return damageViewPlateBox(view).value_or(QRectF());
}

}  // namespace welmora::protocols::pdf
