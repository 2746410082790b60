#pragma once

#include <QElapsedTimer>
#include <QListView>
#include <QPersistentModelIndex>
#include <QStyleOptionViewItem>

class QTimer;

namespace welmora::views {

// A list of cards painted by its delegate, for pages whose records are rows of
// a model: cells at most `maxCellWidth` wide and exactly `cellHeight` high,
// `gap` apart both ways, as many in a row as the width takes while each keeps
// `minCellWidth` (so a narrow window has fewer columns, never a cut one). It has no
// scroll bars of its own: it is as high as its rows and scrolls with the page
// around it, which only paints the cells in sight. A changed row repaints
// that cell alone.
//
// A cell under the pointer is hovered; the current cell, while the list has
// the focus from the keyboard, carries the focus ring; the arrows, PageUp,
// PageDown, Home and End move it. A click, Enter or Space opens the cell
// (`opened`). The first cells of a list that appears fade in one after
// another, as StaggeredEntrance does.
//
// It is a QListView for what Qt gives a list beyond painting: the accessible
// list whose items are the cells, named by their Qt::AccessibleTextRole, the
// current one focused. The cells are laid out here, not by QListView: its own
// layout of the items never runs.
class CardGridView : public QListView {
    Q_OBJECT

public:
    CardGridView(int minCellWidth, int maxCellWidth, int cellHeight, int gap,
                 QWidget* parent = nullptr);

    int columns() const { return columnsFor(viewport()->width()); }
    int columnsFor(int width) const;
    QRect cellRect(int row) const;
    // Whether the cells are still fading in.
    bool isEntering() const;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void setModel(QAbstractItemModel* model) override;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void opened(const QModelIndex& index);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override { return 0; }
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    // QAbstractItemView's, not QListView's: no layout of QListView's own.
    void doItemsLayout() override;
    void updateGeometries() override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void wheelEvent(QWheelEvent* event) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void relayout();
    void startEntrance();
    void setHovered(const QModelIndex& index);
    int rowCount() const;

    int minCellWidth_;
    int maxCellWidth_;
    int cellHeight_;
    int gap_;
    QPersistentModelIndex hovered_;
    QElapsedTimer entrance_;
    QTimer* entranceFrames_;
    bool entered_ = false;
};

}  // namespace welmora::views
