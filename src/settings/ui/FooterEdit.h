#pragma once

#include <QPlainTextEdit>

namespace welmora::settings {

// The footer field: multi-line, one line high at first, growing to two lines
// and scrolling beyond.
class FooterEdit : public QPlainTextEdit {
public:
    FooterEdit();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
};

}  // namespace welmora::settings
