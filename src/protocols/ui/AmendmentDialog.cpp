/*
 * Builds a form of three required texts and carries it from input to a stored result. A click on
 * the save button runs the checks in save(); if they pass, the texts go to the submit() coroutine,
 * which locks the dialog, awaits the caller's function and then either closes with the texts or
 * shows the refusal. Person, reason and description have the indexes 0, 1 and 2 in the local
 * arrays, in problems_ and in fieldEdited(), and that order has to stay the same throughout.
 */
#include "protocols/ui/AmendmentDialog.h"

#include "protocols/core/ProtocolDetailsRules.h"
#include "protocols/ui/TextLimit.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Callout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace welmora::protocols {

namespace {

namespace c = views::theme::colors;
using views::theme::TextRole;

// The note above the fields, on a faint amber box.
class NoteBox : public views::Callout {
public:
    NoteBox(const QString& text, QWidget* parent)
        : views::Callout(views::StatusTone::warning, 8, 0.3, parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        // Aligned to the top, so the icon stays beside the first line when the text wraps.
        row->addWidget(new views::IconView(views::icons::Glyph::info, c::warning, 17, this), 0,
                       Qt::AlignTop);
        QLabel* label = views::theme::makeLabel(text, TextRole::bodySmall, this);
        label->setObjectName(QStringLiteral("amendmentNote"));
        label->setWordWrap(true);
        row->addWidget(label, 1);
    }
};

// The field has to exist before its caption, because the caption is tied to it as its buddy.
QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    QLabel* label = views::theme::makeLabel(text, TextRole::bodySmall, parent);
    views::theme::setTone(label, "secondary");
    label->setBuddy(buddy);
    return label;
}

// Hidden explicitly from the start: fieldEdited() and showError() read isHidden() to tell whether
// a message is up, and that does not depend on the dialog itself being on screen.
QLabel* problemLabel(const QString& objectName, QWidget* parent)
{
    QLabel* label = views::theme::makeLabel(QString(), TextRole::bodySmall, parent);
    label->setObjectName(objectName);
    views::theme::setTone(label, "error");
    label->hide();
    return label;
}

}  // namespace

// The widgets are added from top to bottom, so the order of the calls is the order on screen:
// title, note, fields, error line, buttons. The pointers to them have no value until addFields()
// and addActions() have run.
AmendmentDialog::AmendmentDialog(AmendmentSubmit submit, QWidget* parent)
    : QWidget(parent), submit_(std::move(submit))
{
    setObjectName(QStringLiteral("amendmentDialog"));
    setFixedWidth(480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel* title = views::theme::makeLabel(QStringLiteral("Dodaj korektę do protokołu"),
                                            TextRole::dialogTitle, this);
    title->setObjectName(QStringLiteral("amendmentTitle"));
    column->addWidget(title);
    column->addSpacing(16);
    column->addWidget(new NoteBox(
        QStringLiteral("Zamknięty protokół pozostaje niezmieniony. Korekta jest osobnym, datowanym "
                       "wpisem dołączanym do dokumentacji — dzięki temu widać, co i dlaczego "
                       "zostało poprawione."),
        this));

    addFields(column);

    error_ = problemLabel(QStringLiteral("amendmentError"), this);
    error_->setWordWrap(true);
    column->addSpacing(14);
    column->addWidget(error_);

    addActions(column);
}

void AmendmentDialog::addFields(QVBoxLayout* column)
{
    person_ = new QLineEdit(this);
    person_->setObjectName(QStringLiteral("amendmentPerson"));
    reason_ = new QLineEdit(this);
    reason_->setObjectName(QStringLiteral("amendmentReason"));
    reason_->setPlaceholderText(QStringLiteral("np. pomyłka w odczycie przebiegu"));
    description_ = new QPlainTextEdit(this);
    description_->setObjectName(QStringLiteral("amendmentDescription"));
    description_->setPlaceholderText(
        QStringLiteral("np. przebieg powinien wynosić 128 450 km, nie 12 845 km"));
    // Tab moves on to the next control instead of being typed into the text.
    description_->setTabChangesFocus(true);
    // Room for six lines; a longer text scrolls.
    const int line = description_->fontMetrics().lineSpacing();
    // A line spacing of 17 gives 6 * 17 + 18 = 120.
    description_->setFixedHeight(6 * line + 18);

    const QString names[] = {QStringLiteral("amendmentPersonProblem"),
                             QStringLiteral("amendmentReasonProblem"),
                             QStringLiteral("amendmentDescriptionProblem")};
    const QString counterNames[] = {QStringLiteral("amendmentPersonCount"),
                                    QStringLiteral("amendmentReasonCount"),
                                    QStringLiteral("amendmentDescriptionCount")};
    QWidget* fields[] = {person_, reason_, description_};
    const QString captions[] = {QStringLiteral("Kto wprowadza korektę *"),
                                QStringLiteral("Powód korekty *"),
                                QStringLiteral("Co zostaje poprawione *")};
    person_->setMaxLength(amendmentFieldLimit(AmendmentField::person));
    reason_->setMaxLength(amendmentFieldLimit(AmendmentField::reason));
    // QLineEdit has a length limit of its own; QPlainTextEdit has none, so the description gets
    // its limit from a helper.
    limitPlainText(description_, amendmentFieldLimit(AmendmentField::description));
    QLabel* counters[] = {
        makeLengthCounter(person_, amendmentFieldLimit(AmendmentField::person), this),
        makeLengthCounter(reason_, amendmentFieldLimit(AmendmentField::reason), this),
        makeLengthCounter(description_, amendmentFieldLimit(AmendmentField::description), this)};
    for (size_t i = 0; i < 3; ++i) {
        column->addSpacing(14);
        fields[i]->setAccessibleName(captions[i]);
        column->addWidget(caption(captions[i], fields[i], this));
        column->addSpacing(4);
        column->addWidget(fields[i]);
        problems_[i] = problemLabel(names[i], this);
        counters[i]->setObjectName(counterNames[i]);
        counters[i]->setAccessibleName(captions[i] + QStringLiteral(": liczba znaków"));
        auto* under = new QHBoxLayout;
        under->setContentsMargins(0, 0, 0, 0);
        under->setSpacing(8);
        // The problem takes the spare width. While it is hidden the counter is alone in the row,
        // and its own right alignment keeps it at the edge.
        under->addWidget(problems_[i], 1);
        under->addWidget(counters[i], 0, Qt::AlignRight | Qt::AlignTop);
        column->addSpacing(2);
        column->addLayout(under);
    }
    // Connected after the loop, when problems_ is filled. The handler also uses error_, which the
    // constructor creates right after this method, before the user can edit anything.
    connect(person_, &QLineEdit::textChanged, this, [this] { fieldEdited(0); });
    connect(reason_, &QLineEdit::textChanged, this, [this] { fieldEdited(1); });
    connect(description_, &QPlainTextEdit::textChanged, this, [this] { fieldEdited(2); });
}

void AmendmentDialog::addActions(QVBoxLayout* column)
{
    column->addSpacing(20);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Anuluj"), this);
    cancel_->setObjectName(QStringLiteral("amendmentCancel"));
    views::theme::setVariant(cancel_, "text");
    connect(cancel_, &QPushButton::clicked, this, [this] { views::popNoResult(this); });
    actions->addWidget(cancel_);
    save_ = new QPushButton(QStringLiteral("Zapisz korektę"), this);
    save_->setObjectName(QStringLiteral("amendmentSave"));
    save_->setDefault(true);
    views::theme::setVariant(save_, "filled");
    connect(save_, &QPushButton::clicked, this, &AmendmentDialog::save);
    actions->addWidget(save_);
    column->addLayout(actions);
}

void AmendmentDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // After the navigator has given the focus to the first field of the card.
    // Not once the dialog has closed again (Escape at once): the focus is
    // back where it was by then.
    QTimer::singleShot(0, person_, [person = person_] {
        if (person->isVisible()) {
            person->setFocus();
        }
    });
}

// Checks the three texts and passes them on only if none has a problem. The loop does not stop at
// the first one, so the user sees what is wrong with all the fields at once, and fields that now
// pass lose their old message and error style.
void AmendmentDialog::save()
{
    // A second run during the storing would hand the same correction over twice.
    if (submitting_) {
        return;
    }
    const QString texts[] = {person_->text(), reason_->text(), description_->toPlainText()};
    const AmendmentField order[] = {AmendmentField::person, AmendmentField::reason,
                                    AmendmentField::description};
    QWidget* fields[] = {person_, reason_, description_};
    bool passes = true;
    for (size_t i = 0; i < 3; ++i) {
        const std::optional<QString> problem = amendmentFieldError(order[i], texts[i]);
        problems_[i]->setText(problem.value_or(QString()));
        problems_[i]->setVisible(problem.has_value());
        views::theme::setStyleProperty(fields[i], "error", problem.has_value());
        passes = passes && !problem;
    }
    if (!passes) {
        return;
    }
    // The struct starts with the reason and the arrays with the person, hence the swapped indexes
    // 1 and 0.
    AmendmentInput input{texts[1], texts[0], texts[2]};
    if (!submit_) {
        views::popWith(this, std::move(input));
        return;
    }
    views::spawn(this, submit(std::move(input)));
}

// Awaits the caller's function with the dialog locked. An empty result means stored and closes the
// dialog; a sentence means refused and keeps it open with its texts.
QCoro::Task<void> AmendmentDialog::submit(AmendmentInput input)
{
    // The dialog can be destroyed while the coroutine is suspended, so `self` is tested after the
    // await before a member is touched.
    QPointer<AmendmentDialog> self(this);
    setSubmitting(true);
    showError(std::nullopt);
    std::optional<QString> refusal;
    try {
        // Passes a copy, because `input` is needed again for closing.
        refusal = co_await submit_(input);
    } catch (...) {
        if (!self) {
            co_return;
        }
        // Unlocks first, or the dialog could no longer be left, and then lets the exception go on
        // to whoever runs the task. If the dialog is gone, the exception ends here.
        setSubmitting(false);
        throw;
    }
    if (!self) {
        co_return;
    }
    setSubmitting(false);
    if (refusal) {
        showError(refusal);
        co_return;
    }
    // Closes with the texts that were handed over for storing, whatever the fields hold by now.
    views::popWith(this, std::move(input));
}

// A call with true needs a later call with false on each way out that leaves the dialog alive;
// otherwise both buttons stay disabled.
void AmendmentDialog::setSubmitting(bool submitting)
{
    submitting_ = submitting;
    // While the texts are being stored the dialog cannot be left: Escape,
    // the scrim and "Anuluj" wait, so the stored correction is announced and
    // shown on the screen behind.
    if (views::Navigator* navigator = views::Navigator::of(this)) {
        navigator->setDismissible(this, !submitting);
    }
    save_->setEnabled(!submitting);
    cancel_->setEnabled(!submitting);
}

// Only takes a problem away, never adds one: a field that has not been marked by save() stays
// unmarked while the user types, and a marked one is cleared as soon as its text passes.
void AmendmentDialog::fieldEdited(size_t index)
{
    // A refusal was about the texts as they stood; an edit answers it.
    showError(std::nullopt);
    QLabel* problem = problems_[index];
    if (problem->isHidden()) {
        return;
    }
    const AmendmentField order[] = {AmendmentField::person, AmendmentField::reason,
                                    AmendmentField::description};
    QWidget* fields[] = {person_, reason_, description_};
    // Index 2 is a QPlainTextEdit and has to be read through its own pointer; the cast holds for 0
    // and 1 only.
    const QString text =
        index == 2 ? description_->toPlainText() : static_cast<QLineEdit*>(fields[index])->text();
    if (!amendmentFieldError(order[index], text)) {
        problem->hide();
        problem->clear();
        views::theme::setStyleProperty(fields[index], "error", false);
    }
}

// A message shows the line and none clears and hides it. With no message and the line already
// hidden there is nothing to do, which is the usual case when an edit calls this.
void AmendmentDialog::showError(const std::optional<QString>& message)
{
    if (!message && error_->isHidden()) {
        return;
    }
    error_->setText(message.value_or(QString()));
    error_->setVisible(message.has_value());
}

}  // namespace welmora::protocols
