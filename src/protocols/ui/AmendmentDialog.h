#pragma once

#include <QString>
#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace welmora::protocols {

// What the user wrote, exactly as typed (not trimmed).
struct AmendmentInput {
    QString reason;
    QString person;
    QString description;
};

// The dialog in which a correction of a closed protocol is written. Shown
// with Navigator::showDialog<AmendmentInput>; "Zapisz korektę" closes it with
// the three texts once none of them is blank, "Anuluj" without a result.
class AmendmentDialog : public QWidget {
    Q_OBJECT

public:
    explicit AmendmentDialog(QWidget* parent = nullptr);

    QLineEdit* personField() const { return person_; }
    QLineEdit* reasonField() const { return reason_; }
    QPlainTextEdit* descriptionField() const { return description_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void save();

    QLineEdit* person_;
    QLineEdit* reason_;
    QPlainTextEdit* description_;
    std::array<QLabel*, 3> problems_{};
};

}  // namespace welmora::protocols
