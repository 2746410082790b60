#pragma once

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

}  // namespace welmora::fleet
