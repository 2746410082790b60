#pragma once

#include "views/theme/Icons.h"

#include <QAbstractButton>

#include <functional>

class QVariantAnimation;

namespace welmora::views {
class ElidedLabel;
}

namespace welmora::shell {

// One entry of the sidebar: its label, and one glyph whose regular form is
// shown while the entry is not selected and whose filled form while it is.
struct NavigationEntry {
    QString label;
    views::icons::Glyph glyph;
};

// The sidebar's entries, one per page, in the order of the page indexes.
const QList<NavigationEntry>& navigationEntries();

// A sidebar entry: icon and label in a rounded box that shows, in a short
// animation, whether the entry is selected or hovered. A click anywhere on it,
// or Space or Enter while it has the keyboard focus, runs the tap callback.
class NavigationItem : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kAnimationMs = 140;
    static constexpr int kIconSize = 18;

    NavigationItem(const NavigationEntry& entry, bool selected, std::function<void()> onTap,
                   QWidget* parent = nullptr);

    const NavigationEntry& entry() const { return entry_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHovered() const { return hovered_; }

    views::IconView* iconView() const { return icon_; }
    views::ElidedLabel* labelView() const { return label_; }

    // The look the box is animating to and the one it shows now: the opacity
    // of its fill and of the accent bar along its left edge, each 0 to 1.
    struct Look {
        qreal fill = 0;
        qreal bar = 0;
    };
    Look targetLook() const;
    Look currentLook() const { return current_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);
    void applyState();

    NavigationEntry entry_;
    bool selected_;
    bool hovered_ = false;
    views::IconView* icon_;
    views::ElidedLabel* label_;
    QVariantAnimation* animation_;
    Look from_;
    Look current_;
};

}  // namespace welmora::shell
