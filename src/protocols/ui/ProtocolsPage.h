#pragma once

#include "store/records/Enums.h"
#include "store/records/Records.h"
#include "store/sql/Watch.h"

#include <QWidget>

#include <vector>

class QAbstractButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace welmora::services {
class AppServices;
class ProtocolParties;
}  // namespace welmora::services

namespace welmora::views {
class SearchField;
}  // namespace welmora::views

namespace welmora::protocols {

class ProtocolListView;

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
    const std::vector<store::Protocol>& shownProtocols() const;
    ProtocolListView* list() const { return list_; }
    // The timer that applies the typed search after a short pause.
    QTimer* searchTimer() const { return searchTimer_; }

    static constexpr int kSearchPauseMs = 150;

private:
    void onFilterRequest();
    void setFilter(store::ProtocolsFilter filter);
    void onPartyRowsChanged(bool& seen);
    void showState();
    // The filtered protocols into the list: a change of the data changes the
    // rows that differ; a new filter or search starts a new list at the top.
    void updateList(bool newList);
    // The loading, error and first-use pages of the stack.
    void addStateViews();
    // The toolbar over the list or its "Brak wyników".
    void addContent();
    QWidget* makeToolbar();

    services::AppServices& services_;
    store::Watch<std::vector<store::Protocol>>* protocols_;
    services::ProtocolParties* parties_;
    store::ProtocolsFilter filter_ = store::ProtocolsFilter::all;
    QString search_;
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
    QStackedWidget* results_;
    ProtocolListView* list_;
    QWidget* noResults_;
    QTimer* searchTimer_;
};

}  // namespace welmora::protocols
