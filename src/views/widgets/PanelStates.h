#pragma once

#include <QWidget>

#include <functional>

class QStackedWidget;
class QVBoxLayout;

namespace welmora::views {

// The four looks of a panel that shows data: waiting for its first result,
// empty, failed (an ErrorPanel with the message, its details and an optional
// retry) and its content. Every screen that loads or follows data uses it.
class PanelStates : public QWidget {
    Q_OBJECT

public:
    enum class State { loading, empty, error, content };
    // `fill`: the views fill the panel and the error stands centred (a whole
    // page); otherwise the panel is only as tall as the view it shows (a card
    // in a scrolling column). `emptyView` may be null when the panel has none.
    PanelStates(QWidget* loadingView, QWidget* emptyView, QWidget* contentView, bool fill,
                QWidget* parent = nullptr);

    // A centred busy indicator, the usual loading view.
    static QWidget* makeSpinner(int diameter, qreal lineWidth);

    void showLoading();
    void showEmpty();
    void showContent();
    // Replaces an earlier error panel; a later showContent or showEmpty hides it.
    void showError(const QString& message, const QString& details,
                   std::function<void()> retry = {});

    State state() const { return state_; }
    // The container of the error panel, for its object name.
    QWidget* errorView() const { return errorView_; }

private:
    void show(QWidget* view, State state);

    QStackedWidget* stack_;
    QWidget* loadingView_;
    QWidget* emptyView_;
    QWidget* contentView_;
    QWidget* errorView_;
    QVBoxLayout* errorLayout_;
    QWidget* errorPanel_ = nullptr;
    bool fill_;
    State state_ = State::loading;
};

}  // namespace welmora::views
