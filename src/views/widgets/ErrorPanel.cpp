/*
 * Shows a failure as a centred card, with parts that exist only when they are needed: the foldable
 * details when there is detail text, the retry button when there is a callback. The pointers to
 * absent parts stay null, so callers of the accessors must check them. The checked state of the
 * toggle drives the folding: clicks and setDetailsShown both end up in the same code, which shows
 * or hides the box and swaps the chevron.
 */
#include "views/widgets/ErrorPanel.h"

#include "views/theme/Icons.h"
#include "views/widgets/SurfaceCard.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace welmora::views {

namespace {

// The dark box that holds the technical details.
class DetailsBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Painted by hand with the theme's colours. The half pixel inset puts the 1 px border on whole
    // pixels.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.fillPath(box, theme::colors::background);
        p.setPen(QPen(theme::colors::border, 1));
        p.drawPath(box);
    }
};

}  // namespace

ErrorPanel::ErrorPanel(const QString& message, const QString& details, std::function<void()> retry,
                       QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("errorPanel"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Created without a parent; adding it to the outer layout below makes this panel its owner.
    auto* card = new SurfaceCard(nullptr, 16);
    card->setMaximumWidth(480);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Centred by two stretches rather than an alignment, so that the card takes
    // up to its 480 and its wrapped texts get the height they need.
    outer->addStretch(1);
    // With 600 px to share, the card stops at 480 and each stretch gets 60; below 480 the card
    // takes almost all of it.
    outer->addWidget(card, 1000);
    outer->addStretch(1);
    QVBoxLayout* body = card->body();
    body->setSpacing(10);

    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    // Aligned to the top, so that the icon stays beside the first line when the message wraps.
    head->addWidget(new IconView(icons::Glyph::warning, theme::colors::error, 22, card), 0,
                    Qt::AlignTop);
    message_ = theme::makeLabel(message, theme::TextRole::bodyLarge, card);
    message_->setObjectName(QStringLiteral("errorMessage"));
    message_->setWordWrap(true);
    head->addWidget(message_, 1, Qt::AlignVCenter);
    body->addLayout(head);

    if (!details.isEmpty()) {
        toggle_ = new QToolButton(card);
        toggle_->setObjectName(QStringLiteral("errorDetailsToggle"));
        theme::setVariant(toggle_, "icon");
        toggle_->setText(QStringLiteral("Szczegóły techniczne"));
        toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle_->setFont(theme::font(theme::TextRole::labelLarge));
        toggle_->setIconSize(QSize(18, 18));
        toggle_->setCheckable(true);
        toggle_->setCursor(Qt::PointingHandCursor);
        body->addWidget(toggle_, 0, Qt::AlignLeft);

        detailsBox_ = new DetailsBox(card);
        detailsBox_->setObjectName(QStringLiteral("errorDetailsBox"));
        auto* boxLayout = new QVBoxLayout(detailsBox_);
        boxLayout->setContentsMargins(10, 8, 10, 8);
        details_ = new QLabel(detailsBox_);
        details_->setObjectName(QStringLiteral("errorDetails"));
        // Plain text, so that angle brackets in the details are shown as they are instead of being
        // read as markup.
        details_->setTextFormat(Qt::PlainText);
        details_->setText(details);
        details_->setWordWrap(true);
        details_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(11.5 * 0.75);
        details_->setFont(mono);
        theme::setTone(details_, "secondary");
        boxLayout->addWidget(details_);
        body->addWidget(detailsBox_);
        connect(toggle_, &QToolButton::toggled, this, &ErrorPanel::setDetailsShown);
        // A new toggle is unchecked and sends no signal for that, so this call hides the box and
        // sets the first chevron. It needs both the toggle and the box to exist.
        setDetailsShown(false);
    }

    if (retry) {
        retry_ = new QPushButton(QStringLiteral("Spróbuj ponownie"), card);
        retry_->setObjectName(QStringLiteral("errorRetry"));
        theme::setVariant(retry_, "text");
        retry_->setIcon(icons::icon(icons::Glyph::refresh, theme::colors::accent, 18));
        retry_->setCursor(Qt::PointingHandCursor);
        // The callback is moved into the lambda and lives as long as the connection, not just for
        // the constructor call.
        connect(retry_, &QPushButton::clicked, this, [retry = std::move(retry)] { retry(); });
        body->addWidget(retry_, 0, Qt::AlignRight);
    }
}

bool ErrorPanel::detailsShown() const
{
    // Asks for the box's own hidden flag rather than isVisible(), which would be false whenever
    // the panel itself is not on screen.
    return detailsBox_ && !detailsBox_->isHidden();
}

void ErrorPanel::setDetailsShown(bool shown)
{
    // A panel without details has nothing to unfold, so the call does nothing.
    if (!toggle_) {
        return;
    }
    // Opening from code on a folded panel first checks the toggle; its signal calls this method
    // again, now with matching states, and that second call shows the box. After a click the
    // states already match, so the box changes at once.
    if (toggle_->isChecked() != shown) {
        toggle_->setChecked(shown);  // comes back here through toggled()
        return;
    }
    detailsBox_->setVisible(shown);
    toggle_->setIcon(icons::icon(shown ? icons::Glyph::chevronUp : icons::Glyph::chevronDown,
                                 theme::colors::textSecondary, 18));
}

}  // namespace welmora::views
