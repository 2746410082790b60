#pragma once

#include <QWidget>

namespace welmora::shell {

// The card every dashboard panel shows until its first data arrives: 32 above
// and below a centred progress ring.
class LoadingCard : public QWidget {
    Q_OBJECT

public:
    explicit LoadingCard(QWidget* parent = nullptr);
};

}  // namespace welmora::shell
