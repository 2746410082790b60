#include "views/widgets/SearchField.h"

#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Accessibility.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace welmora::views {

SearchField::SearchField(const QString& hint, int maximumWidth, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("searchField"));
    // Matched by a property, not the name: owners give the field names of their own.
    setProperty("searchFrame", true);
    setMaximumWidth(maximumWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The frame looks like an input field; it takes the focus border of its editor.
    setStyleSheet(
        QStringLiteral(
            "QFrame[searchFrame=\"true\"] { background-color: %1; border: 1px solid %2;"
            " border-radius: 6px; padding: 1px; }"
            "QFrame[searchFrame=\"true\"][focused=\"true\"] { border: 2px solid %3; padding: 0px; }"
            "QFrame[searchFrame=\"true\"] QLineEdit { background: transparent; border: none;"
            " padding: 6px 2px; }")
            .arg(theme::colors::surface.name(), theme::colors::border.name(),
                 theme::colors::accent.name()));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 6, 0);
    row->setSpacing(6);
    row->addWidget(new IconView(icons::Glyph::search, theme::colors::textMuted, 18, this), 0,
                   Qt::AlignVCenter);

    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("searchEdit"));
    edit_->setPlaceholderText(hint);
    // A screen reader says the hint, as a label would be said.
    edit_->setAccessibleName(hint);
    edit_->setClearButtonEnabled(false);
    edit_->installEventFilter(this);
    row->addWidget(edit_, 1);

    clear_ = new QToolButton(this);
    clear_->setObjectName(QStringLiteral("searchClear"));
    theme::setVariant(clear_, "icon");
    clear_->setIcon(icons::icon(icons::Glyph::close, theme::colors::textSecondary, 15));
    clear_->setIconSize(QSize(15, 15));
    setIconTip(clear_, QStringLiteral("Wyczyść"));
    clear_->setCursor(Qt::PointingHandCursor);
    clear_->setFocusPolicy(Qt::NoFocus);
    QSizePolicy clearPolicy = clear_->sizePolicy();
    clearPolicy.setRetainSizeWhenHidden(true);
    clear_->setSizePolicy(clearPolicy);
    clear_->setVisible(false);
    row->addWidget(clear_, 0, Qt::AlignVCenter);

    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        clear_->setVisible(!text.isEmpty());
        emit textChanged(text);
    });
    connect(clear_, &QToolButton::clicked, this, [this] {
        edit_->clear();  // reports "" through textChanged, exactly once
        edit_->setFocus(Qt::OtherFocusReason);
    });
}

int SearchField::widthForHint() const
{
    ensurePolished();
    edit_->ensurePolished();
    const QMargins margins = layout()->contentsMargins();
    const int spacing = static_cast<QHBoxLayout*>(layout())->spacing();
    // The editor's padding (2 px a side), its own text margin (2 px a side),
    // the frame's border and padding (2 px a side) and a pixel of rounding.
    const int editChrome = 4 + 4 + 4 + 1;
    return margins.left() + 18 + spacing +
           edit_->fontMetrics().horizontalAdvance(edit_->placeholderText()) + editChrome + spacing +
           clear_->sizeHint().width() + margins.right();
}

QString SearchField::text() const
{
    return edit_->text();
}

bool SearchField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        theme::setStyleProperty(this, "focused", event->type() == QEvent::FocusIn);
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace welmora::views
