#include "fleet/ui/FormField.h"

#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

namespace welmora::fleet {

namespace c = views::theme::colors;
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
    label->setBuddy(edit_);
    layout->addWidget(edit_);
    auto* under = new QHBoxLayout;
    under->setSpacing(8);
    problem_ = views::theme::makeLabel({}, TextRole::bodySmall);
    problem_->setObjectName(objectName + QStringLiteral("Problem"));
    views::theme::setTone(problem_, "error");
    problem_->hide();
    under->addWidget(problem_, 1);
    if (maxLength > 0) {
        edit_->setMaxLength(maxLength);
        counter_ =
            views::theme::makeLabel(QStringLiteral("0/%1").arg(maxLength), TextRole::bodySmall);
        counter_->setObjectName(objectName + QStringLiteral("Counter"));
        views::theme::setTone(counter_, "muted");
        counter_->setAlignment(Qt::AlignRight);
        under->addStretch(1);
        under->addWidget(counter_);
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
    views::theme::setStyleProperty(edit_, "error", problem.has_value());
}

QString FormField::problem() const
{
    return shownProblem_.value_or(QString());
}

FormScrollArea::FormScrollArea(QWidget* column, int width, QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedWidth(width);
    setWidget(column);
    column->installEventFilter(this);
    // While the bar shows, the fields keep from it the room they keep from
    // the card's edge elsewhere, instead of running up to it.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int min, int max) {
        setViewportMargins(0, 0, max > min ? kScrollBarGap : 0, 0);
    });
}

QSize FormScrollArea::sizeHint() const
{
    const QSize content = widget() ? widget()->sizeHint() : QSize();
    return {width(), content.height()};
}

bool FormScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return QScrollArea::eventFilter(watched, event);
}

FormErrorBox::FormErrorBox(const QString& objectName, QWidget* parent) : QWidget(parent)
{
    setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    text_ = views::theme::makeLabel({}, TextRole::bodyMedium);
    text_->setObjectName(objectName + QStringLiteral("Text"));
    views::theme::setTone(text_, "error");
    text_->setWordWrap(true);
    layout->addWidget(text_);
    hide();
}

void FormErrorBox::setError(const std::optional<QString>& error)
{
    error_ = error;
    text_->setText(error.value_or(QString()));
    setVisible(error.has_value());
}

QString FormErrorBox::error() const
{
    return error_.value_or(QString());
}

void FormErrorBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.fillPath(box, c::dangerContainer);
}

}  // namespace welmora::fleet
