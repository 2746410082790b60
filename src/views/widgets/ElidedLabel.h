#pragma once

#include <QFont>
#include <QWidget>

#include <array>

namespace welmora::views {

// Plain text on at most `maxLines` lines, wrapped at word boundaries; what
// does not fit ends in an ellipsis on the last line, and then the whole text
// is the label's tooltip (unless the owner gave it a tooltip of its own).
class ElidedLabel : public QWidget {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text = {}, int maxLines = 1, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    int maxLines() const { return maxLines_; }
    void setMaxLines(int lines);
    // The text colour; invalid means the palette's window text.
    void setColor(const QColor& color);
    void setAlignment(Qt::Alignment alignment);
    // Whether the text does not fit into the current width.
    bool isElided() const;

    // The lines `text` takes in `font` at `width`, at most `maxLines`, the
    // last one cut with an ellipsis when the text goes on.
    static QStringList linesFor(const QString& text, const QFont& font, int width, int maxLines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Lines {
        QStringList lines;
        bool elided = false;
    };
    // The lines at `width`; the last few answers are kept, since layouts,
    // painting and the tooltip ask for the same widths again and again.
    Lines layoutFor(int width) const;
    static Lines layoutOf(const QString& text, const QFont& font, int width, int maxLines);
    // The full text as the tooltip while it is cut, none while it fits.
    void updateElidedToolTip();

    QString text_;
    int maxLines_;
    QColor color_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignTop;
    QString elidedToolTip_;  // the tooltip this label set itself

    struct LaidOut {
        QString text;
        QFont font;
        int width = -1;
        int maxLines = 0;
        Lines lines;
    };
    mutable std::array<LaidOut, 3> laidOut_;
    mutable size_t nextLaidOut_ = 0;
};

}  // namespace welmora::views
