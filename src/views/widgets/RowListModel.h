#pragma once

#include <QAbstractListModel>
#include <QSet>
#include <QString>

#include <vector>

namespace welmora::views {

// A list model over rows that carry an id, for lists that follow a watch:
// each new list is compared with the one shown, by id, and turned into the
// least the views must hear: rows removed, rows inserted, and dataChanged for
// each row whose content changed, so a change of one record repaints one
// cell. Only a change of order between kept rows resets the model.
template <class Row>
class RowListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(rows_.size());
    }
    const std::vector<Row>& rows() const { return rows_; }
    const Row& rowAt(int row) const { return rows_[size_t(row)]; }
    // The row of the record `id`, or -1.
    int rowOf(const QString& id) const
    {
        for (size_t i = 0; i < rows_.size(); ++i) {
            if (idOf(rows_[i]) == id) {
                return int(i);
            }
        }
        return -1;
    }

    void setRows(std::vector<Row> next)
    {
        QSet<QString> nextIds;
        for (const Row& row : next) {
            nextIds.insert(idOf(row));
        }
        for (int i = int(rows_.size()) - 1; i >= 0; --i) {
            if (nextIds.contains(idOf(rows_[size_t(i)]))) {
                continue;
            }
            int first = i;
            while (first > 0 && !nextIds.contains(idOf(rows_[size_t(first - 1)]))) {
                --first;
            }
            beginRemoveRows({}, first, i);
            rows_.erase(rows_.begin() + first, rows_.begin() + i + 1);
            endRemoveRows();
            i = first;
        }
        QSet<QString> kept;
        for (const Row& row : rows_) {
            kept.insert(idOf(row));
        }
        for (size_t i = 0; i < next.size(); ++i) {
            if (i < rows_.size() && idOf(rows_[i]) == idOf(next[i])) {
                if (!(rows_[i] == next[i])) {
                    rows_[i] = std::move(next[i]);
                    emit dataChanged(index(int(i)), index(int(i)));
                }
                continue;
            }
            if (kept.contains(idOf(next[i]))) {
                // Kept rows in another order: told as a new list.
                beginResetModel();
                rows_ = std::move(next);
                endResetModel();
                rowsArrived();
                return;
            }
            size_t end = i;
            while (end < next.size() && !kept.contains(idOf(next[end]))) {
                ++end;
            }
            beginInsertRows({}, int(i), int(end) - 1);
            rows_.insert(rows_.begin() + long(i), std::make_move_iterator(next.begin() + long(i)),
                         std::make_move_iterator(next.begin() + long(end)));
            endInsertRows();
            i = end - 1;
        }
        rowsArrived();
    }

protected:
    virtual QString idOf(const Row& row) const = 0;
    // After every setRows, when the rows are the new ones.
    virtual void rowsArrived() {}

private:
    std::vector<Row> rows_;
};

}  // namespace welmora::views
