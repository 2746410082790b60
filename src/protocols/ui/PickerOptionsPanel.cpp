#include "protocols/ui/PickerOptionsPanel.h"

#include "protocols/ui/PickerOptionRow.h"
#include "views/theme/ThemeColors.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QHash>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace welmora::protocols {

namespace c = views::theme::colors;

PickerOptionsPanel::PickerOptionsPanel(const QString& name, QWidget* field, QWidget* parent)
    : QFrame(parent), field_(field)
{
    setObjectName(name + QStringLiteral("OptionsPanel"));
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(
        QStringLiteral("#%1 { background-color: %2; border: 1px solid %3; border-radius: 8px; }")
            .arg(objectName(), c::card.name(), c::outlineBorder.name()));
    auto* layout = new QVBoxLayout(this);
    // The border of the stylesheet already insets the content.
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(name + QStringLiteral("Options"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(0, 4, 0, 4);
    rowsLayout_->setSpacing(0);
    scroll_->setWidget(rows);
    layout->addWidget(scroll_);
    hide();
}

PickerOptionsPanel::~PickerOptionsPanel()
{
    track(false);
}

void PickerOptionsPanel::setOptions(const std::vector<PickerItem>& options)
{
    const QString highlightedId =
        highlighted_ >= 0 ? rows_[size_t(highlighted_)]->item().id : QString();
    QHash<QString, PickerOptionRow*> kept;
    for (PickerOptionRow* row : rows_) {
        kept.insert(row->item().id, row);
    }
    std::vector<PickerOptionRow*> rows;
    rows.reserve(options.size());
    highlighted_ = -1;
    for (const PickerItem& item : options) {
        PickerOptionRow* row = kept.take(item.id);
        if (row && row->showsPlate() == !item.plate.isEmpty()) {
            row->setItem(item);
        } else {
            if (row) {
                kept.insert(item.id, row);
            }
            row = new PickerOptionRow(item);
            connect(row, &PickerOptionRow::picked, this,
                    [this, row] { emit picked(row->item().id); });
        }
        if (!highlightedId.isEmpty() && item.id == highlightedId) {
            highlighted_ = int(rows.size());
        }
        row->setHighlighted(highlighted_ == int(rows.size()));
        rows.push_back(row);
    }
    // Rows that left the options go once the event at hand is done with them.
    for (PickerOptionRow* row : std::as_const(kept)) {
        rowsLayout_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    // The layout takes the rows in their new order; a kept row only moves.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rowsLayout_->indexOf(rows[i]) != int(i)) {
            rowsLayout_->removeWidget(rows[i]);
            rowsLayout_->insertWidget(int(i), rows[i]);
        }
        // Counted by the layout at once, so the panel can be sized to its rows.
        rows[i]->show();
    }
    rows_ = std::move(rows);
}

void PickerOptionsPanel::highlight(int index)
{
    if (rows_.empty()) {
        return;
    }
    highlighted_ = std::clamp(index, 0, int(rows_.size()) - 1);
    for (size_t i = 0; i < rows_.size(); ++i) {
        rows_[i]->setHighlighted(int(i) == highlighted_);
    }
    scroll_->ensureWidgetVisible(rows_[size_t(highlighted_)]);
}

void PickerOptionsPanel::clearHighlight()
{
    highlighted_ = -1;
    for (PickerOptionRow* row : rows_) {
        row->setHighlighted(false);
    }
}

void PickerOptionsPanel::open()
{
    place();
    show();
    raise();
    track(true);
}

void PickerOptionsPanel::close()
{
    hide();
    track(false);
}

void PickerOptionsPanel::place()
{
    if (!field_) {
        return;
    }
    // Over the viewport of the nearest scroll area, so the panel scrolls
    // with the field and stays off the frame around it.
    QWidget* host = field_->window();
    for (QWidget* at = field_->parentWidget(); at; at = at->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(at->parentWidget());
        if (area && area->viewport() == at) {
            host = at;
            break;
        }
    }
    if (parentWidget() != host) {
        setParent(host);
    }
    constexpr int kGap = 4;
    const QPoint field = field_->mapTo(host, QPoint());
    const int width = std::min(kWidth, field_->width());
    // As tall as the rows at that width (at most the maximum).
    const int inner = width - 2;
    const int wanted = rowsLayout_->hasHeightForWidth() ? rowsLayout_->totalHeightForWidth(inner)
                                                        : rowsLayout_->totalSizeHint().height();
    const int rowsHeight = std::min(kHeight, wanted);
    // Under the field, as tall as its rows; above it when the rows do not fit
    // below and there is more room above; else as tall as the room allows.
    const int below = host->height() - (field.y() + field_->height() + kGap) - kGap - 2;
    const int above = field.y() - kGap - kGap - 2;
    const bool up = rowsHeight > below && above > below;
    const int rows = std::max(std::min(rowsHeight, up ? above : below), 0);
    const int top = up ? field.y() - kGap - rows - 2 : field.y() + field_->height() + kGap;
    setGeometry(field.x(), top, width, rows + 2);
}

void PickerOptionsPanel::track(bool on)
{
    for (const QPointer<QWidget>& widget : std::as_const(tracked_)) {
        if (widget) {
            widget->removeEventFilter(this);
        }
    }
    tracked_.clear();
    if (!on || !field_) {
        return;
    }
    QWidget* host = parentWidget();
    for (QWidget* at = field_; at; at = at->parentWidget()) {
        at->installEventFilter(this);
        tracked_.append(at);
        if (at == host) {
            break;
        }
    }
}

bool PickerOptionsPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The field or what holds it moved, changed its size or went away.
    if (isVisible() && watched->isWidgetType()) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            place();
        } else if (event->type() == QEvent::Hide && watched != parentWidget()) {
            close();
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace welmora::protocols
