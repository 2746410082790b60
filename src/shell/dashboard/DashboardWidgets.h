#pragma once

#include "shell/dashboard/DashboardFigures.h"
#include "store/records/Records.h"
#include "views/widgets/TapSurface.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QGridLayout;
class QLabel;
class QVBoxLayout;
class QVariantAnimation;

namespace welmora::views {
class ElidedLabel;
class IconView;
class SurfaceCard;
}  // namespace welmora::views

namespace welmora::shell {

// The card every dashboard panel shows until its first data arrives: 32 above
// and below a centred progress ring.
class LoadingCard : public QWidget {
    Q_OBJECT

public:
    explicit LoadingCard(QWidget* parent = nullptr);
};

// Holds one content widget at a time; a new one replaces (and deletes) the old.
class ContentSlot : public QWidget {
    Q_OBJECT

public:
    explicit ContentSlot(QWidget* parent = nullptr);
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

private:
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
};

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

// A surface that reacts to the pointer and to clicks over its whole area
// with a soft highlight, and to the keyboard as every clickable surface does
// (views::TapSurface): Tab reaches it, a blue ring shows the keyboard focus,
// Enter and Space run its action as a click does.
class TapArea : public views::TapSurface {
    Q_OBJECT

public:
    TapArea(std::function<void()> onTap, qreal radius, QColor hoverFill = {},
            QWidget* parent = nullptr);
    qreal highlight() const { return highlight_; }

protected:
    void stateChanged() override;
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
    QColor hoverFill_;
    qreal highlight_ = 0;
    QVariantAnimation* fade_;
};

// A protocol line of the recent protocols table: darker while the pointer is
// over it (140 ms), a pointing hand, a click anywhere calls the action.
class HoverRow : public TapArea {
    Q_OBJECT

public:
    HoverRow(QWidget* child, std::function<void()> onTap, QWidget* parent = nullptr);
};

// The total of the chart in blue with "razem, N dziś" under it.
class CounterTile : public QWidget {
    Q_OBJECT

public:
    CounterTile(int total, int today, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A level, rising or falling mark whose tooltip is the delta text.
class TrendChip : public QWidget {
    Q_OBJECT

public:
    TrendChip(const QString& deltaText, Trend trend, QWidget* parent = nullptr);
    Trend trend() const { return trend_; }
    QColor colour() const;

private:
    Trend trend_;
};

// One month figure: the label in small capitals, the value and an optional trend.
class KpiTile : public QWidget {
    Q_OBJECT

public:
    KpiTile(const QString& label, const QString& value, std::optional<KpiDelta> delta,
            QColor valueColour, std::function<void()> onTap, QWidget* parent = nullptr);
};

// One figure of the fleet strip: label, a large value and a caption.
class FleetStateTile : public QWidget {
    Q_OBJECT

public:
    FleetStateTile(const QString& value, const QString& label, const QString& caption,
                   QColor valueColour, std::function<void()> onTap, QWidget* parent = nullptr);
};

// A box framed like a card but without padding, its content clipped to the corners.
class FramedBox : public QWidget {
    Q_OBJECT

public:
    explicit FramedBox(QWidget* parent = nullptr);
    QVBoxLayout* body() const { return body_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* body_;
};

// A card holding an ErrorPanel with the message and the error's text, no retry.
QWidget* panelError(const QString& message, const QString& details, int padding = 20);

// A label with a fixed font and colour, plain text.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour,
                   QWidget* parent = nullptr);

}  // namespace welmora::shell
