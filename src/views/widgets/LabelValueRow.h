#pragma once

#include <QWidget>

class QLabel;

namespace welmora::views {

class CopyButton;

// One line of a details list: the label in a 150 px column, the value in
// semi-bold ("—" when empty) and, when copyable and not empty, a copy button.
// A column of these rows stands `spacing` apart.
class LabelValueRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 8;
    static constexpr int labelWidth = 150;

    LabelValueRow(const QString& label, const QString& value, bool copyable = false,
                  QWidget* parent = nullptr);

    QLabel* valueLabel() const { return value_; }
    // Another value in the same row: the same label, the copy button shown
    // while there is something to copy.
    void setValue(const QString& value);
    // None while the value is empty.
    CopyButton* copyButton() const;

private:
    QLabel* value_;
    CopyButton* copy_ = nullptr;
};

}  // namespace welmora::views
