/*
 * Stacks a caption, a line edit and a row for the problem message and the optional counter. Typing
 * updates the counter through a signal, while the problem changes only when the form calls
 * setProblem; the field checks no rule itself except the length limit. The object names of the
 * message and the counter derive from that of the edit.
 */
#include "fleet/ui/FormField.h"

#include "views/theme/Theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace welmora::fleet {

using views::theme::TextRole;

FormField::FormField(const QString& caption, const QString& objectName, int maxLength,
                     QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    QLabel* label = views::theme::makeLabel(caption, TextRole::bodySmall);
    views::theme::setTone(label, "secondary");
    layout->addWidget(label);
    edit_ = new QLineEdit;
    edit_->setObjectName(objectName);
    // Ties the caption to the edit, so a mnemonic in the caption would focus the edit.
    label->setBuddy(edit_);
    layout->addWidget(edit_);
    auto* under = new QHBoxLayout;
    under->setSpacing(8);
    problem_ = views::theme::makeLabel({}, TextRole::bodySmall);
    problem_->setObjectName(objectName + QStringLiteral("Problem"));
    views::theme::setTone(problem_, "error");
    problem_->hide();
    under->addWidget(problem_, 1);
    // A maxLength of 0 means no limit: the edit keeps Qt's default and counter_ stays null.
    if (maxLength > 0) {
        edit_->setMaxLength(maxLength);
        counter_ =
            views::theme::makeLabel(QStringLiteral("0/%1").arg(maxLength), TextRole::bodySmall);
        counter_->setObjectName(objectName + QStringLiteral("Counter"));
        views::theme::setTone(counter_, "muted");
        counter_->setAlignment(Qt::AlignRight);
        // Keeps the counter at the right edge while the problem label is hidden and takes no room.
        under->addStretch(1);
        under->addWidget(counter_);
        // textChanged also fires for text set from code, so a prefilled field counts correctly:
        // "abc" with a limit of 20 gives "3/20".
        connect(edit_, &QLineEdit::textChanged, counter_, [this, maxLength](const QString& t) {
            counter_->setText(QStringLiteral("%1/%2").arg(t.size()).arg(maxLength));
        });
    }
    layout->addLayout(under);
}

QString FormField::text() const
{
    return edit_->text();
}

void FormField::setProblem(const std::optional<QString>& problem)
{
    shownProblem_ = problem;
    problem_->setText(problem.value_or(QString()));
    problem_->setVisible(problem.has_value());
    // The edit carries the same state as a style property, so it must change together with the
    // message.
    views::theme::setStyleProperty(edit_, "error", problem.has_value());
}

QString FormField::problem() const
{
    return shownProblem_.value_or(QString());
}

}  // namespace welmora::fleet
