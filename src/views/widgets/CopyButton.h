#pragma once

#include <QToolButton>

namespace welmora::views {

// A small copy icon: a click puts the text on the clipboard and confirms it
// in a snack bar ("Skopiowano do schowka", 2 s).
class CopyButton : public QToolButton {
    Q_OBJECT

public:
    explicit CopyButton(const QString& text, int iconSize = 16, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text) { text_ = text; }

private:
    void copy();

    QString text_;
};

}  // namespace welmora::views
