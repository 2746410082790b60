#pragma once

#include "protocols/core/ProtocolWizardState.h"
#include "protocols/ui/WizardStepContext.h"
#include "views/navigation/EntryFocus.h"
#include "views/navigation/LeaveGuard.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace welmora::services {
class AppServices;
}

namespace welmora::protocols {

class ProtocolPreviewPanel;
class WizardBottomBar;
class WizardHeader;

// The full-window screen in which one handover or return is filled in, step
// by step, from the parties to the signature. It shows its state (the
// header, the error banner, the step's widget and the bottom bar) and closes
// itself when the state asks for it or hands over a closed protocol.
//
// While a draft exists, leaving it any way (the close control, Escape, the
// window closing) asks whether to keep or discard it.
//
// Each step, as it comes, takes the focus at its first field or its main
// control (the step's EntryFocus), and Tab goes through what the wizard shows
// in reading order: the header, the step, then the bottom bar.
class ProtocolWizard : public QWidget, public views::LeaveGuard, public views::EntryFocus {
    Q_OBJECT

public:
    ProtocolWizard(services::AppServices& services, WizardInput input, QWidget* parent = nullptr);
    ~ProtocolWizard() override;

    ProtocolWizardState& state() const { return *state_; }
    const WizardStreams& streams() const { return streams_; }
    // The widget of the step shown now; null while only progress is shown.
    QWidget* stepWidget() const { return step_; }
    // The preview panel stands beside the step from this content width on.
    static constexpr int kPreviewFromWidth = 1360;
    bool showsPreview() const;

    bool hasUnsavedChanges() const override;
    QCoro::Task<bool> confirmLeave() override;
    void focusEntry() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The error band over the top of the step, hidden until there is an error.
    void buildErrorBanner();
    // The step's host and the preview beside it, under the error band.
    void addContent(QVBoxLayout* layout);
    // The state's signals, the header's and the bottom bar's buttons.
    void wireState();
    void refresh();
    void showContent();
    void reloadStreams();
    void closeScreen();
    bool focusNext();
    void handOver(const store::Protocol& finalized);
    static QCoro::Task<std::optional<LeaveChoice>> askLeave(QPointer<QWidget> from,
                                                            QString documentNumber);

    services::AppServices& services_;
    ProtocolWizardState* state_;
    WizardStreams streams_;
    WizardHeader* header_;
    QWidget* errorBanner_;
    QLabel* errorText_;
    QVBoxLayout* contentLayout_;
    QWidget* step_ = nullptr;
    QWidget* progress_ = nullptr;
    int shownContent_ = -2;
    WizardBottomBar* bottomBar_;
    QWidget* previewDivider_;
    ProtocolPreviewPanel* preview_;
};

// How a wizard ended for what opened it.
enum class WizardEnd {
    left,       // closed with its draft kept, or before there was one
    discarded,  // its draft was discarded and is deleted
};

// Pushes the wizard for `input` on the navigator of `from`; completes when
// the wizard has closed. Nothing happens when `from` is gone.
QCoro::Task<void> openWizard(QWidget* from, services::AppServices& services, WizardInput input);
// The same, telling how the wizard ended.
QCoro::Task<WizardEnd> runWizard(QWidget* from, services::AppServices& services, WizardInput input);

}  // namespace welmora::protocols
