#pragma once

#include "views/theme/Icons.h"

#include <QWidget>

namespace welmora::views {

class ElidedLabel;

// An icon in a rounded box, the title and, under it, a description; an
// optional trailing widget at the end of the row.
class SectionHeader : public QWidget {
    Q_OBJECT

public:
    SectionHeader(icons::Glyph glyph, const QString& title, const QString& description = {},
                  QWidget* trailing = nullptr, QWidget* parent = nullptr);

    ElidedLabel* titleLabel() const { return title_; }
    ElidedLabel* descriptionLabel() const { return description_; }

private:
    ElidedLabel* title_;
    ElidedLabel* description_ = nullptr;
};

}  // namespace welmora::views
