#pragma once

#include "protocols/ui/PickerItem.h"

#include <QWidget>

class QHBoxLayout;
class QPushButton;

namespace welmora::views {
class ElidedLabel;
}

namespace welmora::protocols {

// The chosen item of a picker: its plate (or an avatar of its label with a
// check), the label, the tags as chips (else the subtitle), "Wybrano" and,
// when the choice may change, "Zmień". New texts of the item, or another
// item, are shown in place.
class PickerChoice : public QWidget {
    Q_OBJECT

public:
    // `name` prefixes the object names.
    PickerChoice(const QString& name, bool changeable, QWidget* parent = nullptr);

    bool isChangeable() const { return change_ != nullptr; }
    void setItem(const PickerItem& item);

signals:
    // "Zmień" was clicked.
    void changeRequested();

private:
    void showLeading();
    void showTags();

    QString name_;
    PickerItem item_;
    QHBoxLayout* row_;
    QWidget* leading_ = nullptr;
    views::ElidedLabel* label_;
    QWidget* tags_;
    views::ElidedLabel* subtitle_;
    QPushButton* change_ = nullptr;
};

}  // namespace welmora::protocols
