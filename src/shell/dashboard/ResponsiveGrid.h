#pragma once

#include <QHash>
#include <QList>
#include <QWidget>

class QGridLayout;

namespace welmora::shell {

// Items in a grid whose number of columns follows the width it has: `wide`
// columns from `threshold` on, `narrow` below. Columns share the width equally.
class ResponsiveGrid : public QWidget {
    Q_OBJECT

public:
    ResponsiveGrid(QList<QWidget*> items, int wide, int narrow, int threshold, int hGap, int vGap,
                   QWidget* parent = nullptr);

    int columns() const { return columns_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // For a narrow item that should stand centred when alone on its line.
    void setNarrowAlignment(QWidget* item, Qt::Alignment alignment);
    // Stretch factors of the wide columns in place of equal shares.
    void setWideStretches(QList<int> stretches);

signals:
    void columnsChanged(int columns);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int columns);

    QList<QWidget*> items_;
    QHash<QWidget*, Qt::Alignment> narrowAlignment_;
    QList<int> wideStretches_;
    QGridLayout* grid_;
    int wide_;
    int narrow_;
    int threshold_;
    int columns_ = 0;
};

}  // namespace welmora::shell
