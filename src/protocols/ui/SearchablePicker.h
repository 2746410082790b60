#pragma once

#include "protocols/ui/PickerItem.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QFrame;
class QKeyEvent;
class QLabel;
class QVBoxLayout;

namespace welmora::views {
class SearchField;
}

namespace welmora::protocols {

class PickerChoice;
class PickerOptionsPanel;

// A searchable list of one kind of record in a card: loading, nothing chosen
// (header with its create button, hint, search field and options) or the
// chosen item with "Wybrano" and "Zmień". It only reports: chosen(id),
// cleared() and createRequested().
//
// The search field and its options live as long as the picker: a new list
// updates the options in place, so what the user is typing (the text, the
// cursor, the selection, the focus, the open options) stays as it was.
// The options float in a panel under the search field (PickerOptionsPanel).
// The focus stays in the field: Down and Up move the highlight through the
// options, Enter takes the highlighted one, Escape closes the panel.
class SearchablePicker : public QWidget {
    Q_OBJECT

public:
    explicit SearchablePicker(PickerTexts texts, QWidget* parent = nullptr);
    ~SearchablePicker() override;

    // The list from its stream (`loading` until the first list arrived), the
    // chosen item, and whether the choice is fixed (no "Zmień", no create
    // button) because the draft holds it.
    void showItems(std::vector<PickerItem> items, bool loading, std::optional<PickerItem> selected,
                   bool readOnly);

    QString searchText() const;
    // Where the user starts on it: the search field, or the create button
    // while there is nothing to search; null while loading or chosen.
    QWidget* entryControl() const;
    // The ids of the options shown for the current search text.
    QStringList optionIds() const;
    // The floating panel of the options.
    QFrame* optionsPanel() const;

signals:
    void chosen(const QString& id);
    void cleared();
    void createRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeEntry();
    // Shows the look of the current state, with the buttons it allows.
    void showLook();
    void showCreate();
    void showChoice();
    // Filters the items by the search text into the panel; `typed` when the
    // text changed, else the items did and the panel stays as it was.
    void showOptions(bool typed);
    // The picker's controls follow it in the Tab order, right behind it.
    void chainTabOrder();
    bool handleKey(QKeyEvent* key);

    PickerTexts texts_;
    std::vector<PickerItem> items_;
    std::optional<PickerItem> selected_;
    bool loading_ = true;
    bool built_ = false;
    bool readOnly_ = false;
    QWidget* card_;
    QVBoxLayout* body_;
    QWidget* loadingRow_;
    QWidget* entry_;
    QWidget* createSlot_ = nullptr;
    QPointer<QWidget> create_;
    QLabel* hint_ = nullptr;
    views::SearchField* search_ = nullptr;
    QPointer<PickerChoice> choice_;
    // The panel lives outside this widget while it floats.
    QPointer<PickerOptionsPanel> panel_;
    std::vector<size_t> shown_;
};

}  // namespace welmora::protocols
