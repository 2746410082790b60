#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace welmora::protocols {

// What the user wrote, exactly as typed (not trimmed).
struct AmendmentInput {
    QString reason;
    QString person;
    QString description;
};

// Stores an amendment; gives the sentence that tells why it was not stored,
// none once it is.
using AmendmentSubmit = std::function<QCoro::Task<std::optional<QString>>(AmendmentInput)>;

// The dialog in which a correction of a closed protocol is written. Shown
// with Navigator::showDialog<AmendmentInput>; "Zapisz korektę" checks that
// none of the three texts is blank, then hands them to `submit` and closes
// with them once it has stored them. A refusal or failure stays in the
// dialog, in the line above the buttons, with every text as typed. While
// the texts are being stored, Escape, the scrim and "Anuluj" do nothing. Without
// `submit` the dialog closes with the texts at once. Each field takes no
// more than the repository stores and counts its characters.
class AmendmentDialog : public QWidget {
    Q_OBJECT

public:
    explicit AmendmentDialog(AmendmentSubmit submit = {}, QWidget* parent = nullptr);

    QLineEdit* personField() const { return person_; }
    QLineEdit* reasonField() const { return reason_; }
    QPlainTextEdit* descriptionField() const { return description_; }
    QPushButton* saveButton() const { return save_; }
    // The texts are being stored.
    bool isSubmitting() const { return submitting_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The three fields with their captions, problems and counters.
    void addFields(QVBoxLayout* column);
    // "Anuluj" and "Zapisz korektę".
    void addActions(QVBoxLayout* column);
    void save();
    QCoro::Task<void> submit(AmendmentInput input);
    void setSubmitting(bool submitting);
    void fieldEdited(size_t index);
    void showError(const std::optional<QString>& message);

    AmendmentSubmit submit_;
    QLineEdit* person_;
    QLineEdit* reason_;
    QPlainTextEdit* description_;
    QPushButton* save_;
    QPushButton* cancel_;
    std::array<QLabel*, 3> problems_{};
    QLabel* error_;
    bool submitting_ = false;
};

}  // namespace welmora::protocols
