#include "protocols/ui/AmendmentDialog.h"

#include "protocols/core/ProtocolDetailsRules.h"
#include "views/navigation/Navigator.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace welmora::protocols {

namespace {

namespace c = views::theme::colors;
using views::theme::TextRole;

// The note above the fields, on a faint amber box.
class NoteBox : public QWidget {
public:
    explicit NoteBox(const QString& text, QWidget* parent) : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        row->addWidget(new views::IconView(views::icons::Glyph::info, c::warning, 17, this), 0,
                       Qt::AlignTop);
        QLabel* label = views::theme::makeLabel(text, TextRole::bodySmall, this);
        label->setObjectName(QStringLiteral("amendmentNote"));
        label->setWordWrap(true);
        row->addWidget(label, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(box, c::warningContainer);
        QColor edge = c::warning;
        edge.setAlphaF(0.3);
        p.setPen(QPen(edge, 1));
        p.drawPath(box);
    }
};

QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    QLabel* label = views::theme::makeLabel(text, TextRole::bodySmall, parent);
    views::theme::setTone(label, "secondary");
    label->setBuddy(buddy);
    return label;
}

QLabel* problemLabel(const QString& objectName, QWidget* parent)
{
    QLabel* label = views::theme::makeLabel(QString(), TextRole::bodySmall, parent);
    label->setObjectName(objectName);
    views::theme::setTone(label, "error");
    label->hide();
    return label;
}

}  // namespace

AmendmentDialog::AmendmentDialog(QWidget* parent) : QWidget(parent)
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

    person_ = new QLineEdit(this);
    person_->setObjectName(QStringLiteral("amendmentPerson"));
    reason_ = new QLineEdit(this);
    reason_->setObjectName(QStringLiteral("amendmentReason"));
    reason_->setPlaceholderText(QStringLiteral("np. pomyłka w odczycie przebiegu"));
    description_ = new QPlainTextEdit(this);
    description_->setObjectName(QStringLiteral("amendmentDescription"));
    description_->setPlaceholderText(
        QStringLiteral("np. przebieg powinien wynosić 128 450 km, nie 12 845 km"));
    description_->setTabChangesFocus(true);
    // Room for six lines; a longer text scrolls.
    const int line = description_->fontMetrics().lineSpacing();
    description_->setFixedHeight(6 * line + 18);

    const QString names[] = {QStringLiteral("amendmentPersonProblem"),
                             QStringLiteral("amendmentReasonProblem"),
                             QStringLiteral("amendmentDescriptionProblem")};
    QWidget* fields[] = {person_, reason_, description_};
    const QString captions[] = {QStringLiteral("Kto wprowadza korektę *"),
                                QStringLiteral("Powód korekty *"),
                                QStringLiteral("Co zostaje poprawione *")};
    for (int i = 0; i < 3; ++i) {
        column->addSpacing(14);
        fields[i]->setAccessibleName(captions[i]);
        column->addWidget(caption(captions[i], fields[i], this));
        column->addSpacing(4);
        column->addWidget(fields[i]);
        problems_[static_cast<size_t>(i)] = problemLabel(names[i], this);
        column->addSpacing(2);
        column->addWidget(problems_[static_cast<size_t>(i)]);
    }

    column->addSpacing(20);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Anuluj"), this);
    cancel->setObjectName(QStringLiteral("amendmentCancel"));
    views::theme::setVariant(cancel, "text");
    connect(cancel, &QPushButton::clicked, this, [this] { views::popNoResult(this); });
    actions->addWidget(cancel);
    auto* save = new QPushButton(QStringLiteral("Zapisz korektę"), this);
    save->setObjectName(QStringLiteral("amendmentSave"));
    views::theme::setVariant(save, "filled");
    connect(save, &QPushButton::clicked, this, &AmendmentDialog::save);
    connect(person_, &QLineEdit::returnPressed, save, &QPushButton::click);
    connect(reason_, &QLineEdit::returnPressed, save, &QPushButton::click);
    actions->addWidget(save);
    column->addLayout(actions);
}

void AmendmentDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // After the navigator has given the focus to the first field of the card.
    QTimer::singleShot(0, person_, [person = person_] { person->setFocus(); });
}

void AmendmentDialog::save()
{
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
    if (passes) {
        views::popWith(this, AmendmentInput{texts[1], texts[0], texts[2]});
    }
}

}  // namespace welmora::protocols
