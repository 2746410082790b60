#pragma once

#include <QObject>

#include <cstddef>
#include <functional>

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace welmora::views {

// Fills a column inside a scroll area a batch of rows at a time: the first
// batch at once, the next whenever the list is scrolled within a screen of its
// end. A list of thousands then costs one screen's worth of widgets until the
// user scrolls, and a change of the data rebuilds only what was built.
class BatchedColumn : public QObject {
    Q_OBJECT

public:
    // Makes row `index`; `inBatch` is its place in the batch it comes with
    // (for an entrance that staggers the rows of one batch).
    using MakeRow = std::function<QWidget*(std::size_t index, int inBatch)>;

    BatchedColumn(QScrollArea* scroll, QVBoxLayout* column, std::size_t batch, QObject* parent);

    // Rows from now on: `count` of them made by `make`, appended to the
    // column (which the caller has emptied) up to `depth`, at least a batch.
    void reset(std::size_t count, MakeRow make, std::size_t depth = 0);

    std::size_t built() const { return built_; }
    // The depth to rebuild to after a change of the data: what was built, and
    // when that was every row, a batch more, so that a list scrolled to its
    // end stays whole when rows come in instead of losing its last ones until
    // the next scroll.
    std::size_t keptDepth() const { return built_ < count_ ? built_ : built_ + batch_; }
    std::size_t batch() const { return batch_; }

private:
    void append(std::size_t count);
    void appendIfNearEnd();

    QScrollArea* scroll_;
    QVBoxLayout* column_;
    std::size_t batch_;
    std::size_t count_ = 0;
    std::size_t built_ = 0;
    MakeRow make_;
};

}  // namespace welmora::views
