#pragma once

#include "views/theme/Icons.h"

#include <QString>

#include <functional>

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace welmora::fleet {

// What a list page fills: a box for its loading, error and empty looks, and its content,
// hidden until there is data, with the content's column.
struct ListPageFrame {
    QScrollArea* scroll;
    QVBoxLayout* stateBox;
    QWidget* content;
    QVBoxLayout* contentColumn;
};

// Lays `page` out as a list page: `header` on top, below it a scrolling column of at most
// `maxWidth` with the state box above the content (its column spaced 14).
ListPageFrame addListPageFrame(QWidget* page, QWidget* header, int maxWidth, int spacing);

// The header of a list page with its one filled button that adds a record.
QWidget* listPageHeader(const QString& title, const QString& subtitle, const QString& addText,
                        const QString& addName, views::icons::Glyph addGlyph,
                        std::function<void()> onAdd, QWidget* page);

}  // namespace welmora::fleet
