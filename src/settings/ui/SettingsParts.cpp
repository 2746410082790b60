/*
 * Supplies the pieces a settings tab is assembled from: text blocks and bullets go into a card,
 * section() puts a title over the card, and scrollingColumn() stacks the sections in a centred
 * column. The widgets are returned without a parent, so the caller has to place each one in a
 * layout or under a parent, which then owns it.
 */
#include "settings/ui/SettingsParts.h"

#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/IconBox.h"
#include "views/widgets/SectionTitle.h"
#include "views/widgets/SurfaceCard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace welmora::settings {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

QLabel* paragraph(const QString& text, TextRole role)
{
    QLabel* label = views::theme::makeLabel(text, role);
    views::theme::setTone(label, "secondary");
    label->setWordWrap(true);
    return label;
}

QWidget* section(const QString& title, QWidget* card)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new views::SectionTitle(title));
    layout->addWidget(card);
    return box;
}

views::SurfaceCard* card()
{
    auto* surface = new views::SurfaceCard(nullptr, 20);
    surface->body()->setSpacing(14);
    return surface;
}

namespace {

constexpr int kSideMargin = 28;

// Keeps a column centred on the whole width of its scroll area: while the
// vertical scroll bar takes its strip, the right margin gives that strip back,
// so the column stays where it stands on a tab without the bar.
class ScrollBarRoom : public QObject {
public:
    // Being a child of the scroll area, the filter is deleted together with it.
    ScrollBarRoom(QScrollArea* scroll, QLayout* row) : QObject(scroll), scroll_(scroll), row_(row)
    {
        scroll->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched == scroll_->viewport()) {
            // With a bar of 12 the right margin is 28 - 12 = 16; a bar wider than 28 gives 0,
            // never a negative margin.
            const int bar = scroll_->width() - scroll_->viewport()->width();
            QMargins margins = row_->contentsMargins();
            margins.setRight(std::max(0, kSideMargin - bar));
            // Setting margins triggers a new layout pass, so equal ones are left alone.
            if (margins != row_->contentsMargins()) {
                row_->setContentsMargins(margins);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QScrollArea* scroll_;
    QLayout* row_;
};

}  // namespace

QWidget* scrollingColumn(const QList<QWidget*>& sections, const QString& name)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    // A frame would also make the viewport narrower than the area, and ScrollBarRoom would count
    // it as part of the bar.
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(kSideMargin, 24, kSideMargin, 32);
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("settingsColumn"));
    column->setMaximumWidth(760);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(28);
    for (QWidget* part : sections) {
        layout->addWidget(part);
    }
    // Takes up spare height, so that short sections stay at the top and are not spread out.
    layout->addStretch(1);
    row->addStretch(1);
    // The weight of 1000 against 1 gives the column nearly all the width until it reaches 760; the
    // two stretches then share the rest. In an area 1000 wide without a bar, 944 remain inside the
    // margins, so about 92 go to each side.
    row->addWidget(column, 1000);
    row->addStretch(1);
    scroll->setWidget(inner);
    new ScrollBarRoom(scroll, row);
    return scroll;
}

QWidget* iconBullet(Glyph glyph, const QString& text)
{
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("iconBullet"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new views::IconView(glyph, c::accent, 18), 0, Qt::AlignTop);
    QLabel* label = views::theme::makeLabel(text, TextRole::bodyLarge);
    label->setWordWrap(true);
    // The label gets the width beside the icon and wraps there, so further lines align under the
    // first.
    row->addWidget(label, 1);
    return line;
}

}  // namespace welmora::settings
