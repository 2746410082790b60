#pragma once

#include "views/theme/Icons.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace welmora::views {
class SearchField;
}

namespace welmora::protocols {

// One entry of a picker, in the texts it shows.
struct PickerItem {
    QString id;
    QString label;
    QString subtitle;
    // Shown as a plate before the item instead of an avatar of the label.
    QString plate;
    QStringList tags;

    bool operator==(const PickerItem&) const = default;
};

// The texts of one picker.
struct PickerTexts {
    views::icons::Glyph glyph;
    QString title;
    QString hint;
    QString emptyHint;
    QString createLabel;
    QString name;  // object name prefix
};

// A searchable list of one kind of record in a card: loading, nothing chosen
// (header with its create button, hint, search field and options) or the
// chosen item with "Wybrano" and "Zmień". It only reports: chosen(id),
// cleared() and createRequested().
//
// The options float in a panel under the search field, over whatever lies
// below it (inside the nearest scroll area's viewport, else the window), so
// opening them moves nothing. The focus stays in the field: Down and Up move
// the highlight through the options, Enter takes the highlighted one, Escape
// closes the panel.
class SearchablePicker : public QWidget {
    Q_OBJECT

public:
    static constexpr int kOptionsWidth = 520;
    static constexpr int kOptionsHeight = 260;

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
    // The floating panel of the options, while the search field is shown.
    QFrame* optionsPanel() const { return panel_; }

signals:
    void chosen(const QString& id);
    void cleared();
    void createRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void rebuildOptions(bool focused);
    // Opens the options panel as tall as its rows (at most its maximum), or closes it.
    void showOptions(bool open);
    void highlight(int index);
    // Puts the panel under the search field, in the widget it floats over.
    void placeOptions();
    // Follows (or stops following) the moves of the field and what holds it.
    void trackField(bool on);

    PickerTexts texts_;
    std::vector<PickerItem> items_;
    std::optional<PickerItem> selected_;
    bool loading_ = true;
    bool built_ = false;
    bool readOnly_ = false;
    QVBoxLayout* body_;
    QWidget* content_ = nullptr;
    views::SearchField* search_ = nullptr;
    QString searchText_;
    // The panel lives outside this widget while it floats; it goes with the
    // content it belongs to.
    QPointer<QFrame> panel_;
    QScrollArea* options_ = nullptr;
    QList<QPointer<QWidget>> tracked_;
    QVBoxLayout* optionRows_ = nullptr;
    std::vector<size_t> shown_;
    int highlighted_ = -1;
};

}  // namespace welmora::protocols
