#pragma once

#include <QFrame>

class QLineEdit;
class QToolButton;

namespace welmora::views {

// A one-line search box with a magnifier in front and, while it holds text, a
// clear button ("Wyczyść") at its end. It keeps its own text; the owner hears
// of every change through textChanged(), the clear button included (once, "").
class SearchField : public QFrame {
    Q_OBJECT

public:
    explicit SearchField(const QString& hint, int maximumWidth = 420, QWidget* parent = nullptr);

    QString text() const;
    QLineEdit* lineEdit() const { return edit_; }
    QToolButton* clearButton() const { return clear_; }

signals:
    void textChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
    QToolButton* clear_;
};

}  // namespace welmora::views
