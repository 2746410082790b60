#pragma once

#include "protocols/ui/PickerItem.h"

#include <QFrame>
#include <QList>
#include <QPointer>

#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace welmora::protocols {

class PickerOptionRow;

// The options of a picker, floating in a framed panel under its search field
// over whatever lies below it: inside the viewport of the nearest scroll area
// around the field, else over the window, so opening it moves nothing. It is
// as tall as its rows up to kHeight, and goes above the field when the rows
// fit better there. Its rows are kept by id: a new list of options moves,
// updates, adds and drops rows, and the highlight stays on its item.
class PickerOptionsPanel : public QFrame {
    Q_OBJECT

public:
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 260;

    // `field` is the search field the panel belongs to; `name` prefixes the object names.
    PickerOptionsPanel(const QString& name, QWidget* field, QWidget* parent);
    ~PickerOptionsPanel() override;

    // Shows `options` in this order.
    void setOptions(const std::vector<PickerItem>& options);
    bool isEmpty() const { return rows_.empty(); }

    // The index of the highlighted option, -1 for none.
    int highlighted() const { return highlighted_; }
    // Highlights the option at `index` (kept within the options) and scrolls it into view.
    void highlight(int index);
    void clearHighlight();

    // Places the panel under the field and shows it, following the field's moves.
    void open();
    void close();

signals:
    void picked(const QString& id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    // Follows (or stops following) the moves of the field and what holds it.
    void track(bool on);

    QPointer<QWidget> field_;
    QScrollArea* scroll_;
    QVBoxLayout* rowsLayout_;
    std::vector<PickerOptionRow*> rows_;
    int highlighted_ = -1;
    QList<QPointer<QWidget>> tracked_;
};

}  // namespace welmora::protocols
