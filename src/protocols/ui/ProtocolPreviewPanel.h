#pragma once

#include <QWidget>

class QVBoxLayout;

namespace welmora::protocols {

class ProtocolWizardState;

// The summary beside the step on wide windows: the number, the vehicle, the
// client, the progress through the steps and what secures the document.
class ProtocolPreviewPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 320;

    explicit ProtocolPreviewPanel(QWidget* parent = nullptr);

    void showState(const ProtocolWizardState& state);

private:
    QVBoxLayout* column_;
    QWidget* body_ = nullptr;
};

}  // namespace welmora::protocols
