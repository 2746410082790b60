#pragma once

#include "store/records/Enums.h"
#include "store/records/Records.h"
#include "store/sql/Watch.h"

#include <QWidget>

#include <vector>

class QAbstractButton;
class QStackedWidget;
class QVBoxLayout;

namespace welmora::services {
class AppServices;
class ProtocolParties;
}  // namespace welmora::services

namespace welmora::views {
class BatchedColumn;
class SearchField;
}  // namespace welmora::views

namespace welmora::protocols {

// The "Protokoły" page: every protocol, newest first, searched by document
// number and filtered by kind and state. Other screens preset its filter
// through `protocolsFilterRequest`.
class ProtocolsPage : public QWidget {
    Q_OBJECT

public:
    explicit ProtocolsPage(services::AppServices& services, QWidget* parent = nullptr);

    store::ProtocolsFilter filter() const { return filter_; }
    QString searchText() const { return search_; }
    services::ProtocolParties& parties() const { return *parties_; }
    // The protocols the list shows now, in order.
    const std::vector<store::Protocol>& shownProtocols() const { return shown_; }
    // How many of them have a tile yet: a batch at first, the next batch each
    // time the list is scrolled near its end.
    size_t builtTiles() const;

    // Tiles built at a time, so a long list costs one screen's worth of work.
    static constexpr size_t kTileBatch = 40;

private:
    void onFilterRequest();
    void setFilter(store::ProtocolsFilter filter);
    void onPartyRowsChanged(bool& seen);
    void showState();
    // `keepDepth`: as many tiles as before (a change of the data); otherwise one
    // batch from the top (a new filter or search).
    void rebuildList(bool keepDepth = false);
    QWidget* makeToolbar();

    services::AppServices& services_;
    store::Watch<std::vector<store::Protocol>>* protocols_;
    services::ProtocolParties* parties_;
    store::ProtocolsFilter filter_ = store::ProtocolsFilter::all;
    QString search_;
    std::vector<store::Protocol> shown_;
    bool clientsSeen_ = false;
    bool vehiclesSeen_ = false;

    QStackedWidget* stack_;
    QWidget* loading_;
    QVBoxLayout* errorBox_;
    QWidget* errorView_;
    QWidget* empty_;
    QWidget* content_;
    views::SearchField* searchField_;
    std::vector<QAbstractButton*> segments_;
    QWidget* listView_;
    QVBoxLayout* list_;
    views::BatchedColumn* tiles_;
    QWidget* noResults_;
};

}  // namespace welmora::protocols
