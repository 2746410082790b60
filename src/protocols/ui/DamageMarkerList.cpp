/*
 * Shows damage markers as a column of clickable rows and passes the pressed marker to the edit
 * callback. setMarkers() discards the whole column and builds it again, so callers give the full
 * list after a change. Each row holds its own copy of the marker and a rich-text document that
 * both measures and paints the row. Keyboard focus survives a rebuild through the marker id kept
 * as a property on the row. setMarkers() and rowTexts() find the rows by their object name.
 */
#include "protocols/ui/DamageMarkerList.h"

#include "protocols/core/DamageVocabulary.h"
#include "views/theme/FocusRing.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/SectionTitle.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace welmora::protocols {

namespace colors = views::theme::colors;
using store::DamageMarker;

namespace {

constexpr int kPad = 8;
constexpr int kDisc = 22;
constexpr int kGap = 12;
constexpr int kEditIcon = 18;

// The text after the disc: the kind (semi-bold), " · ", the view (muted) and,
// with a note, " — " and the note (light grey). Inserted as plain text runs,
// so a note is never read as markup.
void fillRowText(QTextDocument& doc, const DamageMarker& marker)
{
    // QTextDocument has a margin by default; left in, it would add to the row height and push the
    // text away from the disc.
    doc.setDocumentMargin(0);
    doc.setDefaultFont(views::theme::font(views::theme::TextRole::bodyMedium));
    QTextCursor cursor(&doc);
    auto run = [&cursor](const QString& text, const QColor& colour, int weight) {
        QTextCharFormat format;
        format.setForeground(colour);
        format.setFontWeight(weight);
        cursor.insertText(text, format);
    };
    run(damageKindLabel(marker.kind()), colors::text, QFont::DemiBold);
    run(QStringLiteral(" · ") + damageViewLabel(marker.view()), colors::textMuted, QFont::Normal);
    if (markerHasNote(marker)) {
        run(QStringLiteral(" — ") + *marker.note(), colors::textSecondary, QFont::Normal);
    }
}

// Gives the same wording as fillRowText() without the colours. It becomes the button's text, which
// feeds the accessible name and rowTexts(), so a change of wording belongs in both functions.
QString rowPlainText(const DamageMarker& marker)
{
    QString text =
        damageKindLabel(marker.kind()) + QStringLiteral(" · ") + damageViewLabel(marker.view());
    if (markerHasNote(marker)) {
        text += QStringLiteral(" — ") + *marker.note();
    }
    return text;
}

class MarkerRow : public QAbstractButton {
public:
    MarkerRow(const DamageMarker& marker, QWidget* parent)
        : QAbstractButton(parent), marker_(marker)
    {
        setObjectName(QStringLiteral("damageMarkerRow"));
        setText(rowPlainText(marker));
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Lets the layout ask heightForWidth() for the real width, so a long note wraps and the
        // row grows with it.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        fillRowText(doc_, marker);
    }

    QSize sizeHint() const override { return {400, heightForWidth(400)}; }
    bool hasHeightForWidth() const override { return true; }
    // The taller of disc and wrapped text gets 8 px above and below. At w = 400 the text has 320
    // px: a text lower than the disc gives 22 + 16 = 38, one 40.3 px high gives 41 + 16 = 57.
    int heightForWidth(int w) const override
    {
        doc_.setTextWidth(textWidth(w));
        return std::max(kDisc, static_cast<int>(std::ceil(doc_.size().height()))) + 2 * kPad;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool ring = views::showsFocusRing(this);
        if (underMouse() || ring) {
            p.setPen(ring ? QPen(colors::accent, 1.5) : Qt::NoPen);
            p.setBrush(colors::card);
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        }
        const QRectF disc(kPad, (height() - kDisc) / 2.0, kDisc, kDisc);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xDC, 0x26, 0x26));
        p.drawEllipse(disc);
        p.setPen(Qt::white);
        p.setFont(views::theme::fontPx(11 / 0.75, QFont::Bold));
        p.drawText(disc, Qt::AlignCenter, damageKindLetter(marker_.kind()));

        // heightForWidth() may have left the document wrapped for another width, so the width is
        // set again before measuring and drawing.
        doc_.setTextWidth(textWidth(width()));
        const qreal textHeight = doc_.size().height();
        p.save();
        p.translate(kPad + kDisc + kGap, (height() - textHeight) / 2);
        doc_.drawContents(&p);
        p.restore();

        const QRectF icon(width() - kPad - kEditIcon, (height() - kEditIcon) / 2.0, kEditIcon,
                          kEditIcon);
        views::icons::paint(p, icon, views::icons::Glyph::edit, colors::textMuted);
    }
    void enterEvent(QEnterEvent* event) override
    {
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    // Disc, gaps, icon and padding take 80 px off the row. From a row width of 160 px down the
    // result stays at 80, so it cannot reach zero or go negative.
    static int textWidth(int rowWidth)
    {
        return std::max(80, rowWidth - (kPad + kDisc + kGap) - kGap - kEditIcon - kPad);
    }

    DamageMarker marker_;
    mutable QTextDocument doc_;
};

}  // namespace

DamageMarkerList::DamageMarkerList(EditAction edit, QWidget* parent)
    : QWidget(parent), edit_(std::move(edit)), column_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("damageMarkerList"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    setMarkers({});
}

void DamageMarkerList::setMarkers(const std::vector<DamageMarker>& markers)
{
    // A row that has the focus hands it to its new self (or to the row that
    // takes its place), so the keyboard does not fall out of the list.
    QString focusedId;
    int focusedIndex = -1;
    // Focus has to be read before the rows are hidden, because Qt moves it away from a widget that
    // is being hidden.
    const QList<QAbstractButton*> oldRows =
        findChildren<QAbstractButton*>(QStringLiteral("damageMarkerRow"));
    for (int i = 0; i < oldRows.size(); ++i) {
        if (oldRows[i]->hasFocus()) {
            focusedId = oldRows[i]->property("markerId").toString();
            focusedIndex = i;
        }
    }
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // Deletion is deferred because this call may come from inside edit_, while the pressed
            // row is still emitting clicked. Until then the old row remains a child, which is why
            // rowTexts() skips hidden rows.
            widget->deleteLater();
        }
        delete item;
    }
    if (markers.empty()) {
        QLabel* empty = views::theme::makeLabel(
            QStringLiteral("Nic nie zaznaczono. Jeśli auto jest bez uszkodzeń, przejdź dalej — "
                           "pusty schemat też jest informacją i tak trafi na dokument."),
            views::theme::TextRole::bodySmall, this);
        views::theme::setTone(empty, "muted");
        empty->setObjectName(QStringLiteral("damageMarkerListEmpty"));
        empty->setWordWrap(true);
        column_->addWidget(empty);
        return;
    }
    auto* title = new views::SectionTitle(QStringLiteral("Zaznaczone uszkodzenia (") +
                                              QString::number(markers.size()) + QLatin1Char(')'),
                                          nullptr, this);
    title->setObjectName(QStringLiteral("damageMarkerListTitle"));
    column_->addWidget(title);
    column_->addSpacing(8);
    QList<QAbstractButton*> rows;
    for (const DamageMarker& marker : markers) {
        auto* row = new MarkerRow(marker, this);
        row->setProperty("markerId", marker.id());
        // The marker is captured by value, since the caller's vector may be gone by the time of
        // the click.
        connect(row, &QAbstractButton::clicked, this, [this, marker] {
            if (edit_) {
                edit_(marker);
            }
        });
        column_->addWidget(row);
        rows << row;
    }
    if (focusedIndex < 0) {
        return;
    }
    // The fallback is the same position, capped at the last row: with focus on the third of three
    // rows and two markers left, min(2, 1) picks row 1. A row with the remembered id overrides it
    // below. An empty list has already returned, so next is not null.
    QAbstractButton* next = rows.value(std::min(focusedIndex, int(rows.size()) - 1));
    for (QAbstractButton* row : rows) {
        if (row->property("markerId").toString() == focusedId) {
            next = row;
        }
    }
    next->setFocus(Qt::OtherFocusReason);
}

QStringList DamageMarkerList::rowTexts() const
{
    QStringList texts;
    for (const QAbstractButton* row :
         findChildren<QAbstractButton*>(QStringLiteral("damageMarkerRow"))) {
        if (!row->isHidden()) {
            texts << row->text();
        }
    }
    return texts;
}

}  // namespace welmora::protocols
