/*
 * Builds the heading row of a section: a framed icon, a title with an optional description under
 * it, and an optional trailing widget. The icon keeps to the top, the texts take the free width
 * and the trailing widget is centred vertically.
 */
#include "views/SectionHeader.h"

#include "views/ElidedLabel.h"
#include "views/Theme.h"
#include "views/ThemeColors.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace welmora::views {

namespace {

// The 34 x 34 box behind a section's icon.
class IconBox : public QWidget {
  public:
    IconBox(icons::Glyph glyph, QWidget* parent) : QWidget(parent), glyph_(glyph) {
        setFixedSize(34, 34);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        // The half-pixel inset puts the one-pixel border on whole pixels; on the plain rectangle
        // the stroke would straddle the edge and be partly clipped.
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(box, theme::colors::surface);
        p.setPen(QPen(theme::colors::border, 1));
        p.drawPath(box);
        // 8.5 + 17 + 8.5 = 34, which centres the glyph in the box.
        icons::paint(p, QRectF(8.5, 8.5, 17, 17), glyph_, theme::colors::textSecondary);
    }

  private:
    icons::Glyph glyph_;
};

}  // namespace

SectionHeader::SectionHeader(icons::Glyph glyph, const QString& title, const QString& description,
                             QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("sectionHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new IconBox(glyph, this), 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new ElidedLabel(title, 2, this);
    title_->setObjectName(QStringLiteral("sectionHeaderTitle"));
    title_->setFont(theme::fontPx(14.5, QFont::DemiBold));
    texts->addWidget(title_);
    // Without a description no label is created and description_ is not assigned here, so the
    // title stands alone without the two pixels of spacing.
    if (!description.isEmpty()) {
        description_ = new ElidedLabel(description, 2, this);
        description_->setObjectName(QStringLiteral("sectionHeaderDescription"));
        description_->setFont(theme::font(theme::TextRole::bodySmall));
        description_->setColor(theme::colors::textSecondary);
        texts->addWidget(description_);
    }
    // The texts keep to the top of the row when a trailing widget is taller.
    texts->addStretch(1);
    // The stretch factor hands the spare width to the texts, which pushes a trailing widget to the
    // right end of the row.
    row->addLayout(texts, 1);
    if (trailing) {
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

}  // namespace welmora::views
