#pragma once

#include <QList>
#include <QWidget>

class QLabel;

namespace welmora::views {

// The heading of a page: the title in the headline style and the subtitle
// under it on the left, the actions on the right, a border along the bottom.
class PageHeader : public QWidget {
    Q_OBJECT

public:
    PageHeader(const QString& title, const QString& subtitle, const QList<QWidget*>& actions = {},
               QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_;
    QLabel* subtitle_;
};

}  // namespace welmora::views
