#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace welmora::shell {

// Holds one content widget at a time; a new one replaces (and deletes) the old.
class ContentSlot : public QWidget {
    Q_OBJECT

public:
    explicit ContentSlot(QWidget* parent = nullptr);
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

private:
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
};

}  // namespace welmora::shell
