#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

namespace welmora::shell {

// "Jak działa Welmora": three steps and "Rozumiem".
class HowItWorksDialog : public QWidget {
    Q_OBJECT

public:
    explicit HowItWorksDialog(QWidget* parent = nullptr);
};

// Shows HowItWorksDialog over the window of `from`; completes when it closes.
QCoro::Task<void> showHowItWorksDialog(QWidget* from);

}  // namespace welmora::shell
