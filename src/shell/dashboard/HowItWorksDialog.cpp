/*
 * Builds a short explanatory dialog and shows it through the navigator. Each step is a row made of
 * a painted number badge and two texts, stacked in a column of fixed width. The button asks the
 * navigation layer to close the dialog, which lets the waiting coroutine finish.
 */
#include "shell/dashboard/HowItWorksDialog.h"

#include "shell/dashboard/DashboardWidgets.h"
#include "views/navigation/Navigator.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace welmora::shell {

namespace c = views::theme::colors;

namespace {

// The numbered round badge of one step.
class StepBadge : public QWidget {
public:
    StepBadge(const QString& number, QWidget* parent) : QWidget(parent), number_(number)
    {
        setFixedSize(26, 26);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The disc is filled without an outline; the pen is set again afterwards because drawText
        // needs one to draw the number.
        p.setPen(Qt::NoPen);
        p.setBrush(c::accentContainer);
        p.drawEllipse(QRectF(rect()));
        p.setPen(c::accent);
        p.setFont(views::theme::fontPx(13, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, number_);
    }

private:
    QString number_;
};

// Returns a row without a parent; adding it to the dialog's column gives it one.
QWidget* howItWorksStep(const QString& number, const QString& title, const QString& text)
{
    auto* step = new QWidget;
    step->setObjectName(QStringLiteral("howItWorksStep"));
    auto* row = new QHBoxLayout(step);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Top alignment keeps the badge beside the title when the text below wraps over several lines.
    row->addWidget(new StepBadge(number, step), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(title, views::theme::fontPx(14.5, QFont::Bold), c::text, step));
    QLabel* body = plainLabel(text, views::theme::fontPx(13.5), c::textSecondary, step);
    // Lets a long description break into lines instead of widening the dialog.
    body->setWordWrap(true);
    texts->addWidget(body);
    row->addLayout(texts, 1);
    return step;
}

}  // namespace

HowItWorksDialog::HowItWorksDialog(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("howItWorksDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    QLabel* title = views::theme::makeLabel(QStringLiteral("Jak działa Welmora"),
                                            views::theme::TextRole::dialogTitle);
    title->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(title);
    auto* steps = new QWidget;
    // The wrapping texts need a definite width to work out their height. Of the 460 px, the badge
    // takes 26 and the gap 12, which leaves 422 for them.
    steps->setFixedWidth(460);
    auto* column = new QVBoxLayout(steps);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(howItWorksStep(
        QStringLiteral("1"), QStringLiteral("Wydajesz pojazd"),
        QStringLiteral(
            "Dokumentujesz stan auta: zdjęcia, przebieg, paliwo, mapa istniejących uszkodzeń.")));
    column->addWidget(howItWorksStep(
        QStringLiteral("2"), QStringLiteral("Klient potwierdza"),
        QStringLiteral("Podpis na ekranie zamyka dokumentację — od tej chwili protokołu nie da się "
                       "po cichu zmienić.")));
    column->addWidget(howItWorksStep(
        QStringLiteral("3"), QStringLiteral("Przy zwrocie porównujesz"),
        QStringLiteral("Program pokazuje różnicę między stanem przy wydaniu a przy zwrocie — bez "
                       "zgadywania.")));
    layout->addWidget(steps);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("Rozumiem"));
    ok->setObjectName(QStringLiteral("howItWorksClose"));
    views::theme::setVariant(ok, "filled");
    ok->setCursor(Qt::PointingHandCursor);
    // Closes without a result, since the dialog has nothing to report.
    connect(ok, &QPushButton::clicked, this, [this] { views::popNoResult(this); });
    buttons->addWidget(ok);
    layout->addLayout(buttons);
}

// The widget is used only to find the navigator, before the coroutine first suspends, so it is not
// touched again while the dialog is open.
QCoro::Task<void> showHowItWorksDialog(QWidget* from)
{
    views::Navigator* navigator = views::Navigator::of(from);
    // Without a navigator there is nowhere to show the dialog, so the task completes at once and
    // nothing appears.
    if (!navigator) {
        co_return;
    }
    // The bool only satisfies the template; the await is there to hold the task open until the
    // dialog closes, and the result is dropped.
    std::optional<bool> closed = co_await navigator->showDialog<bool>(new HowItWorksDialog);
    (void)closed;
}

}  // namespace welmora::shell
