#include "protocols/ui/SearchablePicker.h"

#include "protocols/core/PartyRules.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/IconTextButton.h"
#include "views/widgets/InitialsAvatar.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/SearchField.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace welmora::protocols {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

namespace {

// A dense row of the options; it never takes the focus, so the search field
// keeps it while the user clicks.
class PickerOptionRow : public QWidget {
public:
    PickerOptionRow(const PickerItem& item, std::function<void()> onChoose)
        : onChoose_(std::move(onChoose))
    {
        setObjectName(QStringLiteral("pickerOption"));
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(10);
        if (!item.plate.isEmpty()) {
            row->addWidget(new views::RegistrationPlateBadge(item.plate, true));
            auto* text = new views::ElidedLabel(item.subtitle.isEmpty()
                                                    ? QStringLiteral("Marka i model nieuzupełnione")
                                                    : item.subtitle);
            text->setObjectName(QStringLiteral("pickerOptionText"));
            if (item.subtitle.isEmpty()) {
                QFont italic = text->font();
                italic.setItalic(true);
                text->setFont(italic);
                text->setColor(c::textMuted);
            }
            row->addWidget(text, 1);
        } else {
            row->addWidget(new views::InitialsAvatar(item.label, 30));
            auto* texts = new QVBoxLayout;
            texts->setSpacing(0);
            auto* label = new views::ElidedLabel(item.label);
            label->setObjectName(QStringLiteral("pickerOptionText"));
            label->setFont(views::theme::fontPx(13.5, QFont::DemiBold));
            texts->addWidget(label);
            if (!item.subtitle.isEmpty()) {
                auto* subtitle = new views::ElidedLabel(item.subtitle);
                subtitle->setColor(c::textSecondary);
                texts->addWidget(subtitle);
            }
            row->addLayout(texts, 1);
        }
    }

    void setHighlighted(bool on)
    {
        highlighted_ = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (highlighted_ || underMouse()) {
            QPainter p(this);
            p.fillRect(rect(), c::accentContainer);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (rect().contains(event->position().toPoint())) {
            // After the click is done with this row: the choice rebuilds the
            // picker, the panel that holds the row included.
            QMetaObject::invokeMethod(
                this, [choose = onChoose_] { choose(); }, Qt::QueuedConnection);
        }
    }

private:
    std::function<void()> onChoose_;
    bool highlighted_ = false;
};

}  // namespace

SearchablePicker::SearchablePicker(PickerTexts texts, QWidget* parent)
    : QWidget(parent), texts_(std::move(texts))
{
    setObjectName(texts_.name + QStringLiteral("Picker"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new views::SurfaceCard;
    outer->addWidget(card);
    body_ = card->body();
    rebuild();
}

SearchablePicker::~SearchablePicker()
{
    // A floating panel belongs to another widget, which may outlive this one.
    if (panel_ && panel_->parent() != this) {
        delete panel_.data();
    }
}

void SearchablePicker::showItems(std::vector<PickerItem> items, bool loading,
                                 std::optional<PickerItem> selected, bool readOnly)
{
    if (built_ && items == items_ && loading == loading_ && selected == selected_ &&
        readOnly == readOnly_) {
        return;
    }
    items_ = std::move(items);
    loading_ = loading;
    selected_ = std::move(selected);
    readOnly_ = readOnly;
    rebuild();
}

QString SearchablePicker::searchText() const
{
    return searchText_;
}

QWidget* SearchablePicker::entryControl() const
{
    if (search_) {
        return search_->lineEdit();
    }
    return content_ ? content_->findChild<QWidget*>(texts_.name + QStringLiteral("Create"))
                    : nullptr;
}

QStringList SearchablePicker::optionIds() const
{
    QStringList ids;
    for (size_t i : shown_) {
        ids << items_[i].id;
    }
    return ids;
}

void SearchablePicker::rebuild()
{
    built_ = true;
    const bool hadFocus = search_ && search_->lineEdit()->hasFocus();
    // Later, not now: the rebuild may come from a click inside the old content.
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    trackField(false);
    if (panel_) {
        panel_->hide();
        panel_->deleteLater();
        panel_ = nullptr;
    }
    search_ = nullptr;
    options_ = nullptr;
    optionRows_ = nullptr;
    shown_.clear();
    content_ = new QWidget;
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    body_->addWidget(content_);

    if (selected_) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        if (!selected_->plate.isEmpty()) {
            auto* plate = new views::RegistrationPlateBadge(selected_->plate, true);
            plate->setMinimumHeight(40);
            row->addWidget(plate, 0, Qt::AlignVCenter);
        } else {
            row->addWidget(new views::InitialsAvatar(selected_->label, 40, true));
        }
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto* label = new views::ElidedLabel(selected_->label);
        label->setObjectName(texts_.name + QStringLiteral("Chosen"));
        label->setFont(views::theme::fontPx(14.5, QFont::DemiBold));
        texts->addWidget(label);
        if (!selected_->tags.isEmpty()) {
            auto* tags = new QHBoxLayout;
            tags->setSpacing(8);
            for (const QString& tag : selected_->tags) {
                auto* chip = new views::PillChip(tag);
                chip->setObjectName(texts_.name + QStringLiteral("Tag"));
                // The first tag (a make and model) may be long; it gives way
                // to the short ones after it.
                if (tags->count() == 0) {
                    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
                }
                tags->addWidget(chip);
            }
            tags->addStretch(1);
            texts->addLayout(tags);
        } else if (!selected_->subtitle.isEmpty()) {
            auto* subtitle = new views::ElidedLabel(selected_->subtitle);
            subtitle->setColor(c::textSecondary);
            texts->addWidget(subtitle);
        }
        row->addLayout(texts, 1);
        row->addWidget(new views::StatusPill(QStringLiteral("Wybrano"), views::StatusTone::success,
                                             Glyph::check));
        if (!readOnly_) {
            auto* change = new QPushButton(QStringLiteral("Zmień"));
            change->setObjectName(texts_.name + QStringLiteral("Change"));
            views::theme::setVariant(change, "text");
            change->setCursor(Qt::PointingHandCursor);
            connect(change, &QPushButton::clicked, this, [this] { emit cleared(); });
            row->addWidget(change);
        }
        layout->addLayout(row);
        return;
    }
    if (loading_) {
        auto* row = new QHBoxLayout;
        row->addWidget(new views::BusyIndicator(18, 2));
        QLabel* text = views::theme::makeLabel(QStringLiteral("Wczytywanie…"), TextRole::bodySmall);
        row->addWidget(text, 1);
        layout->addLayout(row);
        return;
    }
    QWidget* create = nullptr;
    if (!readOnly_) {
        auto* button = new views::IconTextButton(Glyph::plus, texts_.createLabel,
                                                 [this] { emit createRequested(); });
        button->setObjectName(texts_.name + QStringLiteral("Create"));
        create = button;
    }
    layout->addWidget(new views::SectionHeader(texts_.glyph, texts_.title, {}, create));
    QLabel* hint = views::theme::makeLabel(items_.empty() ? texts_.emptyHint : texts_.hint,
                                           TextRole::bodySmall);
    hint->setObjectName(texts_.name + QStringLiteral("Hint"));
    views::theme::setTone(hint, "muted");
    layout->addWidget(hint);
    if (items_.empty()) {
        return;
    }
    search_ = new views::SearchField(QStringLiteral("Zacznij pisać, aby wyszukać…"), 10000);
    search_->setObjectName(texts_.name + QStringLiteral("Search"));
    search_->lineEdit()->setText(searchText_);
    search_->lineEdit()->installEventFilter(this);
    layout->addWidget(search_);
    panel_ = new QFrame(this);
    panel_->setObjectName(texts_.name + QStringLiteral("OptionsPanel"));
    panel_->setFocusPolicy(Qt::NoFocus);
    panel_->setStyleSheet(
        QStringLiteral("#%1 { background-color: %2; border: 1px solid %3; border-radius: 8px; }")
            .arg(panel_->objectName(), c::card.name(), c::outlineBorder.name()));
    auto* panelLayout = new QVBoxLayout(panel_);
    // The border of the stylesheet already insets the content.
    panelLayout->setContentsMargins(0, 0, 0, 0);
    options_ = new QScrollArea(panel_);
    options_->setObjectName(texts_.name + QStringLiteral("Options"));
    options_->setWidgetResizable(true);
    options_->setFrameShape(QFrame::NoFrame);
    options_->setFocusPolicy(Qt::NoFocus);
    options_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget;
    optionRows_ = new QVBoxLayout(rows);
    optionRows_->setContentsMargins(0, 4, 0, 4);
    optionRows_->setSpacing(0);
    options_->setWidget(rows);
    panelLayout->addWidget(options_);
    panel_->hide();
    connect(search_, &views::SearchField::textChanged, this, [this](const QString& text) {
        searchText_ = text;
        rebuildOptions(search_->lineEdit()->hasFocus());
    });
    // The new controls take the place of the old ones in the Tab order,
    // right behind this widget, not at the end of the window's chain.
    QWidget* previous = this;
    for (QWidget* control : content_->findChildren<QWidget*>()) {
        if ((control->focusPolicy() & Qt::TabFocus) && !control->focusProxy()) {
            QWidget::setTabOrder(previous, control);
            previous = control;
        }
    }
    rebuildOptions(hadFocus);
    if (hadFocus) {
        search_->lineEdit()->setFocus(Qt::OtherFocusReason);
    }
}

void SearchablePicker::rebuildOptions(bool focused)
{
    if (!optionRows_) {
        return;
    }
    while (QLayoutItem* item = optionRows_->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    std::vector<std::pair<QString, QString>> texts;
    texts.reserve(items_.size());
    for (const PickerItem& item : items_) {
        texts.emplace_back(item.label, item.subtitle);
    }
    shown_ = pickerOptions(texts, searchText_);
    for (size_t i : shown_) {
        const QString id = items_[i].id;
        auto* row = new PickerOptionRow(items_[i], [this, id] { emit chosen(id); });
        optionRows_->addWidget(row);
        // Counted by the layout at once, so the panel can be sized to its rows.
        row->show();
    }
    highlighted_ = -1;
    showOptions(!shown_.empty() && focused);
}

void SearchablePicker::showOptions(bool open)
{
    if (!panel_) {
        return;
    }
    if (!open) {
        panel_->hide();
        trackField(false);
        return;
    }
    placeOptions();
    panel_->show();
    panel_->raise();
    trackField(true);
}

void SearchablePicker::placeOptions()
{
    if (!panel_ || !search_) {
        return;
    }
    // Over the viewport of the nearest scroll area, so the panel scrolls
    // with the field and stays off the frame around it.
    QWidget* host = window();
    for (QWidget* at = parentWidget(); at; at = at->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(at->parentWidget());
        if (area && area->viewport() == at) {
            host = at;
            break;
        }
    }
    if (panel_->parentWidget() != host) {
        panel_->setParent(host);
    }
    constexpr int kGap = 4;
    const QPoint field = search_->mapTo(host, QPoint());
    const int width = std::min(kOptionsWidth, search_->width());
    // As tall as the rows at that width (at most the maximum).
    QLayout* rowsLayout = optionRows_;
    const int inner = width - 2;
    const int wanted = rowsLayout->hasHeightForWidth() ? rowsLayout->totalHeightForWidth(inner)
                                                       : rowsLayout->totalSizeHint().height();
    const int rowsHeight = std::min(kOptionsHeight, wanted);
    // Under the field, as tall as its rows; above it when the rows do not fit
    // below and there is more room above; else as tall as the room allows.
    const int below = host->height() - (field.y() + search_->height() + kGap) - kGap - 2;
    const int above = field.y() - kGap - kGap - 2;
    const bool up = rowsHeight > below && above > below;
    const int rows = std::max(std::min(rowsHeight, up ? above : below), 0);
    const int top = up ? field.y() - kGap - rows - 2 : field.y() + search_->height() + kGap;
    panel_->setGeometry(field.x(), top, width, rows + 2);
}

void SearchablePicker::trackField(bool on)
{
    for (const QPointer<QWidget>& widget : std::as_const(tracked_)) {
        if (widget) {
            widget->removeEventFilter(this);
        }
    }
    tracked_.clear();
    if (!on || !search_ || !panel_) {
        return;
    }
    QWidget* host = panel_->parentWidget();
    for (QWidget* at = search_; at; at = at->parentWidget()) {
        at->installEventFilter(this);
        tracked_.append(at);
        if (at == host) {
            break;
        }
    }
}

void SearchablePicker::highlight(int index)
{
    if (shown_.empty()) {
        return;
    }
    highlighted_ = std::clamp(index, 0, int(shown_.size()) - 1);
    for (int i = 0; i < optionRows_->count(); ++i) {
        if (auto* row = static_cast<PickerOptionRow*>(optionRows_->itemAt(i)->widget())) {
            row->setHighlighted(i == highlighted_);
            if (i == highlighted_) {
                options_->ensureWidgetVisible(row);
            }
        }
    }
}

bool SearchablePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (!search_ || watched != search_->lineEdit()) {
        // The field or what holds it moved, changed its size or went away.
        if (panel_ && panel_->isVisible() && watched->isWidgetType()) {
            if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
                placeOptions();
            } else if (event->type() == QEvent::Hide && watched != panel_->parentWidget()) {
                showOptions(false);
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::FocusIn:
        // Tab or a click into the field opens the list; the focus a screen
        // gives as it opens leaves it closed until the user types or presses
        // Down, so that Escape there still leaves the screen.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::OtherFocusReason) {
            showOptions(!shown_.empty());
        }
        break;
    case QEvent::FocusOut:
        showOptions(false);
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down) {
            // A closed list opens again where its highlight was.
            if (panel_ && !panel_->isVisible() && !shown_.empty()) {
                showOptions(true);
                highlight(std::max(highlighted_, 0));
                return true;
            }
            highlight(highlighted_ + 1);
            return true;
        }
        if (key->key() == Qt::Key_Up) {
            highlight(highlighted_ - 1);
            return true;
        }
        if (key->key() == Qt::Key_Escape && panel_ && panel_->isVisible()) {
            // The open list closes first; the next Escape goes to the screen.
            showOptions(false);
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && highlighted_ >= 0 &&
            panel_ && panel_->isVisible()) {
            emit chosen(items_[shown_[size_t(highlighted_)]].id);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace welmora::protocols
