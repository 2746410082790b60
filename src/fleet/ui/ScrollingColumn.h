#pragma once

#include <QString>

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace welmora::fleet {

// A vertical scroll area whose content is a column of `spacing`, at most
// `maxWidth` wide and centred; returns the column's layout in `column`. The
// keyboard scrolls it; a screen reader calls it `name`.
QScrollArea* scrollingColumn(QVBoxLayout*& column, int maxWidth, int spacing, QWidget* parent,
                             const QString& name);

}  // namespace welmora::fleet
