/*
 * Builds the frame of a settings tab: titled cards stacked in one centred column that scrolls
 * vertically. The pieces nest: card() makes a surface, section() puts a title over it, and
 * scrollingColumn() takes the finished sections in the order they are to appear. What section()
 * and scrollingColumn() return has no parent yet, so the caller must give it one.
 */
#include "settings/ui/SettingsSections.h"

#include "views/widgets/ScrollBarRoom.h"
#include "views/widgets/ScrollFocus.h"
#include "views/widgets/SectionTitle.h"
#include "views/widgets/SurfaceCard.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace welmora::settings {

namespace {

constexpr int kSideMargin = 28;

}  // namespace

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

QWidget* scrollingColumn(const QList<QWidget*>& sections, const QString& name)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    views::makeKeyScrollable(scroll, QStringLiteral("Ustawienia"));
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
    // Takes the spare height, so that a short tab keeps its sections together at the top.
    layout->addStretch(1);
    row->addStretch(1);
    // The stretch of 1000 against 1 on each side gives the column nearly all the width until it
    // reaches its maximum; the side stretches then share the rest evenly, which centres it. With
    // 1144 between the margins, 384 is left over, 192 on each side.
    row->addWidget(column, 1000);
    row->addStretch(1);
    scroll->setWidget(inner);
    new views::ScrollBarRoom(scroll, row, kSideMargin);
    return scroll;
}

}  // namespace welmora::settings
