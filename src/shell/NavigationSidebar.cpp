/*
 * Builds the sidebar from top to bottom in the constructor and afterwards only changes which entry
 * is marked. A tap travels from the item to selectItem(), which hands the index to the callback
 * and leaves the mark alone. The mark moves when setSelectedIndex() is called, so whoever handles
 * the callback has to call it once the page has changed. The stored index and the marks on the
 * items are set together there.
 */
#include "shell/NavigationSidebar.h"

#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/BrandLogoTile.h"
#include "views/widgets/ElidedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace welmora::shell {

namespace colors = views::theme::colors;

NavigationSidebar::NavigationSidebar(const QList<NavigationEntry>& entries, int selectedIndex,
                                     std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent), onSelect_(std::move(onSelect)), selected_(selectedIndex)
{
    setObjectName(QStringLiteral("navigationSidebar"));
    setFixedWidth(kWidth);

    auto* column = new QVBoxLayout(this);
    // The right margin keeps the children off the border line.
    column->setContentsMargins(0, 0, 1, 0);
    column->setSpacing(0);
    column->addWidget(buildBrandBlock());

    auto* list = new QVBoxLayout;
    list->setContentsMargins(12, 0, 12, 0);
    list->setSpacing(2);
    for (int i = 0; i < entries.size(); ++i) {
        // The lambda captures i by value, so each item keeps its own index after the loop ends. Of
        // the 216 px, 215 remain beside the border and 191 inside the list's side margins of 12
        // px.
        auto* item = new NavigationItem(
            entries[i], i == selected_, [this, i] { selectItem(i); }, this);
        item->setObjectName(QStringLiteral("navigationItem%1").arg(i));
        items_.append(item);
        list->addWidget(item);
    }
    column->addLayout(list);
    column->addStretch(1);
    column->addWidget(buildFooter());
}

QWidget* NavigationSidebar::buildBrandBlock()
{
    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("sidebarBrand"));
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(16, 22, 12, 22);
    row->setSpacing(12);
    row->addWidget(new views::BrandLogoTile(block), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    auto* name = new views::ElidedLabel(QStringLiteral("Welmora"), 1, block);
    name->setObjectName(QStringLiteral("sidebarProductName"));
    name->setFont(views::theme::fontPx(14.5, QFont::Bold, -0.2));
    name->setColor(Qt::white);
    auto* tagline = new views::ElidedLabel(QStringLiteral("Protokoły"), 1, block);
    tagline->setObjectName(QStringLiteral("sidebarTagline"));
    tagline->setFont(views::theme::fontPx(11.5));
    tagline->setColor(colors::sidebarMuted);
    // Equal stretches above and below keep the two lines together at mid-height beside the tile.
    texts->addStretch(1);
    texts->addWidget(name);
    texts->addWidget(tagline);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    return block;
}

QWidget* NavigationSidebar::buildFooter()
{
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(20, 12, 16, 20);
    const QColor color = colors::sidebarMuted;
    auto* footer = new views::ElidedLabel(
        QStringLiteral("Dane przechowywane lokalnie\nna tym komputerze"), 3, box);
    footer->setObjectName(QStringLiteral("sidebarFooter"));
    footer->setFont(views::theme::fontPx(11));
    footer->setColor(color);
    layout->addWidget(footer);
    return box;
}

// An index that matches no item, such as -1, clears every mark and is still what selectedIndex()
// returns.
void NavigationSidebar::setSelectedIndex(int index)
{
    selected_ = index;
    for (int i = 0; i < items_.size(); ++i) {
        items_[i]->setSelected(i == index);
    }
}

void NavigationSidebar::selectItem(int index)
{
    // Calling an empty std::function throws, so a sidebar without a callback ignores taps.
    if (onSelect_) {
        onSelect_(index);
    }
}

void NavigationSidebar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), colors::sidebar);
    // Painted after the background so that it stays visible, in the last pixel column: x = 215 at
    // the width of 216.
    p.fillRect(QRect(width() - 1, 0, 1, height()), colors::border);
}

}  // namespace welmora::shell
