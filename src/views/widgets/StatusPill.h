#pragma once

#include "views/theme/Icons.h"
#include "views/theme/StatusTone.h"

#include <QWidget>

#include <optional>

class QPainter;

namespace welmora::views {

// A short status text in a fully rounded pill tinted by its tone, led by an
// icon or, without one, by a dot.
class StatusPill : public QWidget {
    Q_OBJECT

public:
    StatusPill(const QString& label, StatusTone tone, std::optional<icons::Glyph> glyph = {},
               QWidget* parent = nullptr);

    QString text() const { return label_; }
    StatusTone tone() const { return tone_; }
    void setText(const QString& label);
    void setTone(StatusTone tone);
    void setGlyph(std::optional<icons::Glyph> glyph);
    // A pill at most `width` wide, whose text wraps onto further lines where
    // it is longer (0, the default: one line, as wide as its text).
    void setWrapWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The size of a pill with `label` (and an icon, or a dot), and the pill
    // painted into `rect`: for lists whose delegate paints the pills.
    static QSize sizeFor(const QString& label, bool withGlyph);
    static void paint(QPainter& painter, const QRectF& rect, const QString& label, StatusTone tone,
                      std::optional<icons::Glyph> glyph = {});

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    StatusTone tone_;
    std::optional<icons::Glyph> glyph_;
    int wrapWidth_ = 0;
};

// A small rounded chip with a muted text and a border. As wide as its text;
// one given a shrinking horizontal policy (QSizePolicy::Maximum) gives way
// where there is no room, elides its text and holds the whole in its tooltip.
class PillChip : public QWidget {
    Q_OBJECT

public:
    explicit PillChip(const QString& text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString shownText() const;

    QString text_;
};

}  // namespace welmora::views
