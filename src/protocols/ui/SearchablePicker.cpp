#include "protocols/ui/SearchablePicker.h"

#include "protocols/core/PartyRules.h"
#include "protocols/ui/PickerChoice.h"
#include "protocols/ui/PickerOptionsPanel.h"
#include "views/theme/Theme.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/IconTextButton.h"
#include "views/widgets/SearchField.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/SurfaceCard.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace welmora::protocols {

using views::icons::Glyph;
using views::theme::TextRole;

namespace {

// Takes `widget` out of the picker at once (no search finds it any more) and
// deletes it once the event at hand, maybe a click on it, is done with it.
template <class W>
void discard(QPointer<W>& widget)
{
    if (widget) {
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }
    widget.clear();
}

}  // namespace

SearchablePicker::SearchablePicker(PickerTexts texts, QWidget* parent)
    : QWidget(parent), texts_(std::move(texts))
{
    setObjectName(texts_.name + QStringLiteral("Picker"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new views::SurfaceCard;
    card_ = card;
    outer->addWidget(card);
    body_ = card->body();

    loadingRow_ = new QWidget;
    auto* loading = new QHBoxLayout(loadingRow_);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(10);
    loading->addWidget(new views::BusyIndicator(18, 2));
    loading->addWidget(views::theme::makeLabel(QStringLiteral("Wczytywanie…"), TextRole::bodySmall),
                       1);
    body_->addWidget(loadingRow_);
    entry_ = makeEntry();
    body_->addWidget(entry_);

    panel_ = new PickerOptionsPanel(texts_.name, search_, this);
    connect(panel_, &PickerOptionsPanel::picked, this, &SearchablePicker::chosen);
    showLook();
}

QWidget* SearchablePicker::makeEntry()
{
    auto* entry = new QWidget;
    auto* column = new QVBoxLayout(entry);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The create button, while the choice may change, sits in a slot at the
    // header's end.
    createSlot_ = new QWidget;
    auto* slot = new QHBoxLayout(createSlot_);
    slot->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new views::SectionHeader(texts_.glyph, texts_.title, {}, createSlot_));
    hint_ = views::theme::makeLabel(texts_.emptyHint, TextRole::bodySmall);
    hint_->setObjectName(texts_.name + QStringLiteral("Hint"));
    views::theme::setTone(hint_, "muted");
    column->addWidget(hint_);
    search_ = new views::SearchField(QStringLiteral("Zacznij pisać, aby wyszukać…"), 10000);
    search_->setObjectName(texts_.name + QStringLiteral("Search"));
    search_->lineEdit()->installEventFilter(this);
    column->addWidget(search_);
    connect(search_, &views::SearchField::textChanged, this, [this] { showOptions(true); });
    return entry;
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
    built_ = true;
    const bool newItems = items != items_;
    items_ = std::move(items);
    loading_ = loading;
    selected_ = std::move(selected);
    readOnly_ = readOnly;
    showLook();
    if (newItems) {
        showOptions(false);
    }
}

QString SearchablePicker::searchText() const
{
    return search_->text();
}

QWidget* SearchablePicker::entryControl() const
{
    if (selected_ || loading_) {
        return nullptr;
    }
    return items_.empty() ? create_.data() : search_->lineEdit();
}

QStringList SearchablePicker::optionIds() const
{
    QStringList ids;
    for (size_t i : shown_) {
        ids << items_[i].id;
    }
    return ids;
}

QFrame* SearchablePicker::optionsPanel() const
{
    return panel_;
}

void SearchablePicker::showLook()
{
    // What goes away first, so that a focus it held moves on before the new look shows.
    const bool choosing = !selected_ && !loading_;
    if (!choosing) {
        entry_->hide();
        // Back on the search later, Down starts again at the first option.
        if (panel_) {
            panel_->clearHighlight();
        }
    }
    loadingRow_->setVisible(!selected_ && loading_);
    showChoice();
    showCreate();
    hint_->setText(items_.empty() ? texts_.emptyHint : texts_.hint);
    search_->setVisible(!items_.empty());
    entry_->setVisible(choosing);
    chainTabOrder();
}

void SearchablePicker::showCreate()
{
    if (readOnly_) {
        discard(create_);
        createSlot_->hide();
        return;
    }
    if (!create_) {
        auto* button = new views::IconTextButton(Glyph::plus, texts_.createLabel,
                                                 [this] { emit createRequested(); });
        button->setObjectName(texts_.name + QStringLiteral("Create"));
        createSlot_->layout()->addWidget(button);
        button->show();
        create_ = button;
    }
    createSlot_->show();
}

void SearchablePicker::showChoice()
{
    if (!selected_) {
        discard(choice_);
        return;
    }
    if (choice_ && choice_->isChangeable() == readOnly_) {
        discard(choice_);
    }
    if (!choice_) {
        choice_ = new PickerChoice(texts_.name, !readOnly_);
        connect(choice_, &PickerChoice::changeRequested, this, &SearchablePicker::cleared);
        body_->addWidget(choice_);
    }
    choice_->setItem(*selected_);
    choice_->show();
}

void SearchablePicker::showOptions(bool typed)
{
    if (!panel_) {
        return;
    }
    std::vector<std::pair<QString, QString>> texts;
    texts.reserve(items_.size());
    for (const PickerItem& item : items_) {
        texts.emplace_back(item.label, item.subtitle);
    }
    shown_ = pickerOptions(texts, search_->text());
    std::vector<PickerItem> options;
    options.reserve(shown_.size());
    for (size_t i : shown_) {
        options.push_back(items_[i]);
    }
    const bool wasOpen = panel_->isVisible();
    panel_->setOptions(options);
    bool open = wasOpen;
    if (typed) {
        panel_->clearHighlight();
        open = search_->lineEdit()->hasFocus();
    }
    if (open && !shown_.empty()) {
        panel_->open();
    } else {
        panel_->close();
    }
}

void SearchablePicker::chainTabOrder()
{
    // Controls made later (a create button, a choice) take their place in the
    // Tab order right behind this widget, not at the end of the window's chain.
    QWidget* previous = this;
    for (QWidget* control : card_->findChildren<QWidget*>()) {
        if ((control->focusPolicy() & Qt::TabFocus) && !control->focusProxy()) {
            QWidget::setTabOrder(previous, control);
            previous = control;
        }
    }
}

bool SearchablePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != search_->lineEdit() || !panel_) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::FocusIn:
        // Tab or a click into the field opens the list; the focus a screen
        // gives as it opens leaves it closed until the user types or presses
        // Down, so that Escape there still leaves the screen.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::OtherFocusReason) {
            if (shown_.empty()) {
                panel_->close();
            } else {
                panel_->open();
            }
        }
        break;
    case QEvent::FocusOut:
        panel_->close();
        break;
    case QEvent::KeyPress:
        if (handleKey(static_cast<QKeyEvent*>(event))) {
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool SearchablePicker::handleKey(QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Down:
        // A closed list opens again where its highlight was.
        if (!panel_->isVisible() && !shown_.empty()) {
            panel_->open();
            panel_->highlight(std::max(panel_->highlighted(), 0));
        } else {
            panel_->highlight(panel_->highlighted() + 1);
        }
        return true;
    case Qt::Key_Up:
        panel_->highlight(panel_->highlighted() - 1);
        return true;
    case Qt::Key_Escape:
        if (!panel_->isVisible()) {
            return false;
        }
        // The open list closes first; the next Escape goes to the screen.
        panel_->close();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (panel_->highlighted() < 0 || !panel_->isVisible()) {
            return false;
        }
        emit chosen(items_[shown_[size_t(panel_->highlighted())]].id);
        return true;
    default:
        return false;
    }
}

}  // namespace welmora::protocols
