/*
 * Lays out two sets of photos as a grid, with angles down the side and one column for each set.
 * The constructor asks comparisonAngles which angles to show, then calls cell twice per angle,
 * once for each set. A cell holds either the tiles of the matching photos or a dashed note that
 * there are none, so an angle missing from one set still has something on both sides. Everything
 * is built once, and the labels used are kept in rows_.
 */
#include "protocols/ui/PhotoComparison.h"

#include "protocols/core/PhotoAngles.h"
#include "protocols/ui/PhotoTile.h"
#include "services/AppServices.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/EmptyState.h"
#include "views/widgets/IconLabel.h"
#include "views/widgets/SurfaceCard.h"
#include "views/widgets/WrapLayout.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace welmora::protocols {

namespace theme = views::theme;
namespace colors = views::theme::colors;
using store::Photo;
using store::PhotoAngle;

namespace {

QWidget* cell(const std::vector<Photo>& photos, PhotoAngle angle, services::AppServices& services,
              const QString& none)
{
    // Photos of one angle keep the order they have in the given list. Several may share an angle,
    // and each gets its own tile.
    std::vector<Photo> ofAngle;
    for (const Photo& photo : photos) {
        if (photo.angle() == angle) {
            ofAngle.push_back(photo);
        }
    }
    if (ofAngle.empty()) {
        QLabel* empty = theme::makeLabel(none, theme::TextRole::bodySmall);
        empty->setObjectName(QStringLiteral("comparisonMissing"));
        theme::setTone(empty, "muted");
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        // The note is as high as a 4:3 picture of width 132, the width given to the tiles: 132 ×
        // 3/4 = 99.
        empty->setFixedHeight(99);
        empty->setStyleSheet(QStringLiteral("QLabel { border: 1px dashed %1; border-radius: 6px; }")
                                 .arg(colors::outlineBorder.name()));
        return empty;
    }
    // The holder has no parent yet; the grid that receives it becomes responsible for it.
    auto* holder = new QWidget;
    auto* wrap = new views::WrapLayout(holder, 8, 8);
    for (const Photo& photo : ofAngle) {
        wrap->addWidget(new PhotoTile(photo, services, 132));
    }
    return holder;
}

QWidget* columnHeader(views::icons::Glyph glyph, const QColor& colour, const QString& text)
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new views::IconView(glyph, colour, 16));
    row->addWidget(theme::makeLabel(text, theme::TextRole::labelLarge));
    row->addStretch(1);
    return header;
}

}  // namespace

PhotoComparison::PhotoComparison(const std::vector<Photo>& issuePhotos,
                                 const std::vector<Photo>& returnPhotos,
                                 services::AppServices& services, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("photoComparison"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget;
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    outer->addWidget(new views::SurfaceCard(body, 16));
    // Spare height goes below the card instead of stretching it.
    outer->addStretch(1);

    const std::vector<PhotoAngle> angles = comparisonAngles(issuePhotos, returnPhotos);
    // With no angles the grid holds just this message. The early return leaves out the column
    // headers, and rows_ stays empty.
    if (angles.empty()) {
        grid->addWidget(new views::EmptyState(
                            views::icons::Glyph::image, QStringLiteral("Brak zdjęć do porównania"),
                            QStringLiteral("Ani wydanie, ani zwrot nie zawierają zdjęć pojazdu.")),
                        0, 0);
        return;
    }
    grid->setColumnMinimumWidth(0, 96);
    // Equal stretch gives both photo columns the same share of the width left beside the label
    // column.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    grid->addWidget(columnHeader(views::icons::Glyph::arrowRight, colors::accent,
                                 QStringLiteral("Przy wydaniu")),
                    0, 1);
    grid->addWidget(columnHeader(views::icons::Glyph::checkCircle, colors::success,
                                 QStringLiteral("Przy zwrocie")),
                    0, 2);
    // Row 0 holds the headers. Each angle then uses two grid rows, a divider and its content, so
    // the first angle takes rows 1 and 2 and the second takes 3 and 4.
    int row = 1;
    for (PhotoAngle angle : angles) {
        // The divider spans all three columns, and row++ moves on to the content row used by the
        // three calls below.
        grid->addWidget(theme::makeDivider(), row++, 0, 1, 3);
        QLabel* label = theme::makeLabel(photoAngleLabel(angle), theme::TextRole::labelLarge);
        label->setObjectName(QStringLiteral("comparisonAngle"));
        label->setFixedWidth(96);
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(
            cell(issuePhotos, angle, services, QStringLiteral("Nie sfotografowano przy wydaniu")),
            row, 1, Qt::AlignTop);
        grid->addWidget(
            cell(returnPhotos, angle, services, QStringLiteral("Nie sfotografowano przy zwrocie")),
            row, 2, Qt::AlignTop);
        rows_ << photoAngleLabel(angle);
        ++row;
    }
}

}  // namespace welmora::protocols
