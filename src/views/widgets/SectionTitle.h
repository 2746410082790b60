#pragma once

#include <QWidget>

class QLabel;

namespace welmora::views {

class StatusPill;

// A section's title in small capitals; a given pill stands at the far right.
class SectionTitle : public QWidget {
    Q_OBJECT

public:
    explicit SectionTitle(const QString& title, StatusPill* pill = nullptr,
                          QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    StatusPill* pill() const { return pill_; }

private:
    QLabel* title_;
    StatusPill* pill_;
};

}  // namespace welmora::views
