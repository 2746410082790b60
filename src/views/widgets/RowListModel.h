#pragma once

#include "views/widgets/RowDiff.h"

#include <QAbstractListModel>
#include <QHash>
#include <QString>

#include <vector>

namespace welmora::views {

// A list model over rows that carry an id, for lists that follow a watch:
// each new list is compared with the one shown, by id, and turned into the
// least the views must hear: rows removed, kept rows moved to their new
// places, rows inserted, and dataChanged for each kept row whose content
// changed. A change of one record repaints one cell, or moves one row; the
// current index and the selection of a view follow a moved row, which a
// reset would lose. Only the rows that differ are copied. A new order of
// many rows at once (applyRowDiff's limit) resets the model instead.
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
        // Made again only after rows came, went or moved: a list that only
        // changes records keeps it.
        if (!indexed_) {
            rowOfId_.clear();
            rowOfId_.reserve(qsizetype(rows_.size()));
            for (size_t i = 0; i < rows_.size(); ++i) {
                rowOfId_.insert(idOf(rows_[i]), int(i));
            }
            indexed_ = true;
        }
        return rowOfId_.value(id, -1);
    }

    // Rows from now on: only what differs from the rows before changes.
    void setRows(const std::vector<Row>& next)
    {
        Steps steps{this};
        if (!applyRowDiff(rows_, next, steps)) {
            resetRows(next);
            return;
        }
        rowsArrived();
    }
    // Rows from now on, all of them anew (another filter: a new list).
    void resetRows(std::vector<Row> next)
    {
        beginResetModel();
        rows_ = std::move(next);
        indexed_ = false;
        endResetModel();
        rowsArrived();
    }

protected:
    virtual const QString& idOf(const Row& row) const = 0;
    // After every setRows and resetRows, when the rows are the new ones.
    virtual void rowsArrived() {}

private:
    // What applyRowDiff tells, told to the views.
    struct Steps {
        RowListModel* model;

        const QString& id(const Row& row) const { return model->idOf(row); }
        void beginRemove(int first, int last)
        {
            model->indexed_ = false;
            model->beginRemoveRows({}, first, last);
        }
        void endRemove() { model->endRemoveRows(); }
        void beginMove(int from, int to)
        {
            model->indexed_ = false;
            // Qt's destination is the row before which the moved row goes,
            // counted before the move.
            model->beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        }
        void endMove() { model->endMoveRows(); }
        void beginInsert(int first, int last)
        {
            model->indexed_ = false;
            model->beginInsertRows({}, first, last);
        }
        void endInsert() { model->endInsertRows(); }
        void changed(int first, int last)
        {
            emit model->dataChanged(model->index(first), model->index(last));
        }
    };

    std::vector<Row> rows_;
    mutable QHash<QString, int> rowOfId_;
    mutable bool indexed_ = false;
};

}  // namespace welmora::views
