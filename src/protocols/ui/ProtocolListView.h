#pragma once

#include "services/ProtocolEntrances.h"
#include "store/records/Records.h"

#include <QElapsedTimer>
#include <QListView>

#include <vector>

class QTimer;

namespace welmora::services {
class AppServices;
class ProtocolParties;
}  // namespace welmora::services

namespace welmora::protocols {

class ProtocolListModel;
class ProtocolTileDelegate;

// Protocols as tiles (`ProtocolTileDelegate` over a `ProtocolListModel`): only
// the rows in sight are painted, a row costs its model entry. A click, Enter
// or Space on a tile opens its protocol's details; the arrow keys, PageUp,
// PageDown, Home and End move the current tile, which shows the focus ring
// while the list has the focus from the keyboard. It is one Tab stop; to a
// screen reader it is a list whose current item has the focus and reads as
// its tile (the model's Qt::AccessibleTextRole). `scrolls`: the list fills
// its place and scrolls (the protocols page); `fitsRows`: it is as tall as
// its rows and scrolls with the column that holds it (a client's or vehicle's
// history), which PageUp and PageDown page through.
class ProtocolListView : public QListView, public services::ProtocolList {
    Q_OBJECT

public:
    enum class Sizing { scrolls, fitsRows };

    ProtocolListView(services::AppServices& services, services::ProtocolParties& parties,
                     Sizing sizing, int sideInset, QWidget* parent = nullptr);

    ProtocolListModel* listModel() const { return model_; }
    // The tile of a protocol id in viewport coordinates; empty when not listed.
    QRect tileRect(const QString& protocolId) const;
    // Whether the tiles are still coming in, one after another.
    bool isEntering() const { return entrance_.isValid(); }

    QWidget* widget() override { return this; }
    void setProtocols(std::vector<store::Protocol> protocols) override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // A changed row repaints that row: every row has the same height, so a
    // change of data never moves one, and the list lays out nothing again
    // (QListView would lay out all rows and repaint what is in sight).
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool viewportEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void open(const QModelIndex& index);
    int fittedHeight() const;
    void startEntrance();
    qreal entranceOf(int row) const;

    services::AppServices& services_;
    Sizing sizing_;
    ProtocolListModel* model_;
    ProtocolTileDelegate* delegate_;
    QElapsedTimer entrance_;
    QTimer* entranceTick_;
};

}  // namespace welmora::protocols
