/*
 * Builds the common skeleton of a list page and hands its parts back for the page to fill. The
 * header stays fixed above the scroll area, and the state box and the content share one scrolling
 * column. A page makes its header first, for instance with listPageHeader, because
 * addListPageFrame reads the title from it.
 */
#include "fleet/ui/ListPageFrame.h"

#include "fleet/ui/FleetButtons.h"
#include "fleet/ui/ScrollingColumn.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/PageHeader.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::icons::Glyph;

ListPageFrame addListPageFrame(QWidget* page, QWidget* header, int maxWidth, int spacing)
{
    // Installs the page's top-level layout, so `page` must not have one yet.
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(header);
    // scrollingColumn sets this pointer, so it has to run before anything is added to the column.
    QVBoxLayout* column = nullptr;
    ListPageFrame frame{};
    // Named after the page, as its header says.
    const auto* heading = qobject_cast<views::PageHeader*>(header);
    frame.scroll = scrollingColumn(column, maxWidth, spacing, page,
                                   heading ? heading->titleLabel()->text() : QString());
    // The stretch gives the scroll area the height left under the header.
    outer->addWidget(frame.scroll, 1);
    frame.stateBox = new QVBoxLayout;
    column->addLayout(frame.stateBox);
    frame.content = new QWidget;
    frame.contentColumn = new QVBoxLayout(frame.content);
    frame.contentColumn->setContentsMargins(0, 0, 0, 0);
    frame.contentColumn->setSpacing(14);
    column->addWidget(frame.content);
    // Takes up spare height, so short content stays at the top instead of spreading out.
    column->addStretch(1);
    return frame;
}

QWidget* listPageHeader(const QString& title, const QString& subtitle, const QString& addText,
                        const QString& addName, Glyph addGlyph, std::function<void()> onAdd,
                        QWidget* page)
{
    QPushButton* add = filledButton(addText, addName, std::move(onAdd));
    add->setIcon(views::icons::icon(addGlyph, c::onAccent, 16));
    return new views::PageHeader(title, subtitle, {add}, page);
}

}  // namespace welmora::fleet
