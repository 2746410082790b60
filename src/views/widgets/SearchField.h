#pragma once

#include <QFrame>

class QLineEdit;
class QToolButton;

namespace welmora::views {

// A one-line search box with a magnifier in front and, while it holds text, a
// clear button ("Wyczyść") at its end, whose room is kept while it is hidden
// so that nothing moves when it appears. It keeps its own text; the owner
// hears of every change through textChanged(), the clear button included
// (once, "").
class SearchField : public QFrame {
    Q_OBJECT

public:
    explicit SearchField(const QString& hint, int maximumWidth = 420, QWidget* parent = nullptr);

    QString text() const;
    QLineEdit* lineEdit() const { return edit_; }
    QToolButton* clearButton() const { return clear_; }
    // The width at which the whole hint shows beside the clear button's room.
    int widthForHint() const;

signals:
    void textChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
    QToolButton* clear_;
};

}  // namespace welmora::views
