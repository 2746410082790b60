#pragma once

#include "protocols/core/ProtocolDetailsData.h"
#include "views/widgets/BusyAction.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace welmora::services {
class AppServices;
}

namespace welmora::protocols {

// One protocol, draft or closed: its number, kind and state, the verdict of
// its seal chain, the parties, the recorded state, the damage schema, the
// photos and the amendments, with the actions that fit it. It loads its data
// once and again after each of its own actions.
class ProtocolDetailsScreen : public QWidget {
    Q_OBJECT

public:
    ProtocolDetailsScreen(services::AppServices& services, QString protocolId,
                          QWidget* parent = nullptr);

    // Pushes the screen for the protocol onto `from`'s navigator; completes
    // when it is closed.
    static QCoro::Task<void> open(QWidget* from, services::AppServices& services,
                                  QString protocolId);

    bool isLoading() const { return loading_; }
    bool isBusy() const { return busy_.isBusy(); }
    const std::optional<ProtocolDetailsData>& data() const { return data_; }

    // (Re)loads everything and redraws.
    QCoro::Task<void> load();

protected:
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> continueDraft();
    QCoro::Task<void> startReturn();
    QCoro::Task<void> openPdf();
    QCoro::Task<void> promptAmendment();

    void rebuild();
    void buildContent();
    void buildTitleBar(const ProtocolDetailsData& data);
    QPushButton* actionButton(const QString& text, const QString& objectName, bool primary,
                              int glyph, std::function<QCoro::Task<void>()> action);
    // The actions off while one of them runs.
    void showBusy(bool busy);
    // Keeps the document number whole in a narrow window: while the title
    // bar does not fit its width, the actions show only their icon, the
    // secondary ones first, with their text as the tooltip.
    void fitTitleBar();

    services::AppServices& services_;
    QString protocolId_;
    std::optional<ProtocolDetailsData> data_;
    std::optional<QString> error_;
    bool loading_ = true;
    views::BusyAction busy_{this, [this](bool busy) {
                                showBusy(busy);
                            }};

    QHBoxLayout* header_;
    QVBoxLayout* body_;
    QScrollArea* scroll_;
    QList<QPushButton*> actions_;
};

}  // namespace welmora::protocols
