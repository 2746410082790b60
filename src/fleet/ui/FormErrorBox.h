#pragma once

#include <QWidget>

#include <optional>

class QLabel;

namespace welmora::fleet {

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
