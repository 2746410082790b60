#pragma once

#include <QScrollArea>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace welmora::fleet {

// One field of an entity form: its caption, the line edit, under it the
// message of a failed rule and, when the field has a maximum length, the
// count of typed characters against it.
class FormField : public QWidget {
    Q_OBJECT

public:
    FormField(const QString& caption, const QString& objectName, int maxLength = 0,
              QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    QString text() const;
    // Shows the message under the field (none hides it).
    void setProblem(const std::optional<QString>& problem);
    QString problem() const;

private:
    QLineEdit* edit_;
    QLabel* problem_;
    QLabel* counter_ = nullptr;
    std::optional<QString> shownProblem_;
};

// The scrolling column of a form dialog: as tall as its content asks,
// scrolling only when the window cannot give it that much. While it scrolls,
// its fields keep kScrollBarGap from the scroll bar.
class FormScrollArea : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int kScrollBarGap = 8;

    FormScrollArea(QWidget* column, int width, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The red box of a form's error text, shown only while there is one.
class FormErrorBox : public QWidget {
    Q_OBJECT

public:
    explicit FormErrorBox(const QString& objectName, QWidget* parent = nullptr);

    void setError(const std::optional<QString>& error);
    QString error() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* text_;
    std::optional<QString> error_;
};

}  // namespace welmora::fleet
