#pragma once

#include "support/PaintedText.h"
#include "views/widgets/ElidedLabel.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <string>
#include <vector>

namespace welmora::test {

// A text that a person sees cut: painted past the edge of its widget or of
// a widget around it, or shortened with an ellipsis while its widget offers
// no tooltip with the whole of it.
struct CutText {
    QString widget;  // the object name, else the class name
    QString text;
    QString why;
};

inline std::ostream& operator<<(std::ostream& out, const CutText& cut)
{
    return out << cut.widget.toStdString() << " \"" << cut.text.toStdString()
               << "\": " << cut.why.toStdString();
}

namespace detail {

inline QString widgetName(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                     : w->objectName();
}

// Whether `box` (in the coordinates of `w`) stays inside `w` and every widget
// around it up to `root` or the viewport of a scroll area, which shows a part
// of its content by design.
inline bool insideAncestors(const QWidget* w, const QWidget* root, QRectF box, QString* edge)
{
    constexpr qreal kSlack = 1.0;
    for (const QWidget* at = w; at; at = at->parentWidget()) {
        const QRectF room = QRectF(at->rect()).adjusted(-kSlack, -kSlack, kSlack, kSlack);
        if (!room.contains(box)) {
            *edge = widgetName(at);
            return false;
        }
        const QWidget* parent = at->parentWidget();
        if (at == root || !parent ||
            qobject_cast<const QAbstractScrollArea*>(parent->parentWidget())) {
            return true;
        }
        box.translate(at->pos());
    }
    return true;
}

}  // namespace detail

// Every text cut below `root`, as it is laid out now. Only what the widgets
// paint themselves counts; an editor's own text scrolls by design, so of a
// line edit only the placeholder is checked.
inline std::vector<CutText> cutTexts(QWidget* root)
{
    std::vector<CutText> cut;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(root) || w->width() <= 0 || w->height() <= 0) {
            continue;
        }
        // A scroll area and its viewport show a part of their content by design.
        if (qobject_cast<QAbstractScrollArea*>(w)) {
            continue;
        }
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
            area && area->viewport() == w) {
            continue;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            if (edit->text().isEmpty() && !edit->placeholderText().isEmpty()) {
                QStyleOptionFrame option;
                option.initFrom(edit);
                option.lineWidth = edit->hasFrame() ? 1 : 0;
                const QRect field =
                    edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
                const QMargins margins = edit->textMargins();
                const int room = field.width() - margins.left() - margins.right() - 4;
                if (edit->fontMetrics().horizontalAdvance(edit->placeholderText()) > room) {
                    cut.push_back({detail::widgetName(w), edit->placeholderText(),
                                   QStringLiteral("the placeholder is wider than the field")});
                }
            }
            continue;
        }
        if (auto* elided = qobject_cast<views::ElidedLabel*>(w)) {
            if (elided->isElided() && elided->toolTip() != elided->text()) {
                cut.push_back({detail::widgetName(w), elided->text(),
                               QStringLiteral("elided without the whole text as its tooltip")});
            }
        }
        TextRecordingDevice device(w->size());
        w->render(&device, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        for (const PaintedText& painted : device.texts()) {
            if (painted.text.trimmed().isEmpty()) {
                continue;
            }
            QString edge;
            if (!detail::insideAncestors(w, root, painted.box, &edge)) {
                cut.push_back({detail::widgetName(w), painted.text,
                               QStringLiteral("runs past the edge of ") + edge});
            }
        }
    }
    return cut;
}

// No text below `root` is cut; `where` names the screen in the failure.
inline void expectNoTextCut(QWidget* root, const std::string& where)
{
    for (const CutText& text : cutTexts(root)) {
        ADD_FAILURE() << where << ": " << text;
    }
}

}  // namespace welmora::test
