#pragma once

#include "shell/NavigationItem.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace welmora::shell {

// The column at the left of the main window: the brand block, one entry per
// page and a note at the bottom that the data stays on this computer.
class NavigationSidebar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 216;

    NavigationSidebar(const QList<NavigationEntry>& entries, int selectedIndex,
                      std::function<void(int)> onSelect, QWidget* parent = nullptr);

    int selectedIndex() const { return selected_; }
    // Marks entry `index` as the selected one; it does not call the callback.
    void setSelectedIndex(int index);

    int count() const { return static_cast<int>(items_.size()); }
    NavigationItem* item(int index) const { return items_.at(index); }

    // What a tap on entry `index` does: calls the selection callback with it.
    void selectItem(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildBrandBlock();
    QWidget* buildFooter();

    std::function<void(int)> onSelect_;
    QList<NavigationItem*> items_;
    int selected_;
};

}  // namespace welmora::shell
