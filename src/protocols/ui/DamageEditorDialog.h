#pragma once

#include "store/records/Records.h"

#include <QWidget>

#include <optional>

class QLineEdit;
class QLabel;
class QPushButton;

namespace welmora::protocols {

class ChoiceChip;

// What the editor closed with: the chosen kind and the note as typed, or the
// request to delete the marker (then there is no note).
struct DamageEditorResult {
    store::DamageKind kind = store::DamageKind::scratch;
    std::optional<QString> note;
    bool remove = false;
};

// The sheet in which the user picks the kind of a damage and writes an
// optional note: "Co tu jest uszkodzone?" for a new marker, "Popraw
// uszkodzenie" with "Usuń" for an existing one. It checks nothing; the
// repository judges the note. Shown with Navigator::showSheet<DamageEditorResult>.
class DamageEditorDialog : public QWidget {
    Q_OBJECT

public:
    explicit DamageEditorDialog(const std::optional<store::DamageMarker>& marker,
                                QWidget* parent = nullptr);

    store::DamageKind chosenKind() const { return kind_; }
    QLabel* titleLabel() const { return title_; }
    QLineEdit* noteField() const { return note_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* cancelButton() const { return cancel_; }
    ChoiceChip* kindChip(store::DamageKind kind) const;

private:
    void choose(store::DamageKind kind);

    store::DamageKind kind_;
    QLabel* title_;
    QList<ChoiceChip*> chips_;
    QLineEdit* note_;
    QPushButton* delete_ = nullptr;
    QPushButton* cancel_;
    QPushButton* save_;
};

}  // namespace welmora::protocols
