#pragma once

#include "views/theme/Icons.h"

#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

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
class SearchablePicker : public QWidget {
    Q_OBJECT

public:
    static constexpr int kOptionsWidth = 520;
    static constexpr int kOptionsHeight = 260;

    explicit SearchablePicker(PickerTexts texts, QWidget* parent = nullptr);

    // The list from its stream (`loading` until the first list arrived), the
    // chosen item, and whether the choice is fixed (no "Zmień", no create
    // button) because the draft holds it.
    void showItems(std::vector<PickerItem> items, bool loading, std::optional<PickerItem> selected,
                   bool readOnly);

    QString searchText() const;
    // The ids of the options shown for the current search text.
    QStringList optionIds() const;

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
    QScrollArea* options_ = nullptr;
    QVBoxLayout* optionRows_ = nullptr;
    std::vector<size_t> shown_;
    int highlighted_ = -1;
};

}  // namespace welmora::protocols
