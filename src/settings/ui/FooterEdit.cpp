#include "settings/ui/FooterEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace welmora::settings {

FooterEdit::FooterEdit()
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(2);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fit(); });
    fit();
}

void FooterEdit::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    fit();
}

void FooterEdit::fit()
{
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        lines += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
    }
    lines = std::clamp(lines, 1, 2);
    // The frame is what the theme puts around the text (padding and
    // border), measured once the field has a size of its own.
    constexpr int kThemeFrame = 2 * (6 + 1);
    const int frame = viewport()->height() > 0 && this->height() > viewport()->height()
                          ? this->height() - viewport()->height()
                          : kThemeFrame;
    const QTextLayout* first = document()->firstBlock().layout();
    const qreal line =
        first && first->lineCount() > 0 ? first->lineAt(0).height() : fontMetrics().lineSpacing();
    // The edit counts a line as visible only with a pixel to spare.
    const int height = static_cast<int>(std::ceil(lines * line)) +
                       2 * static_cast<int>(document()->documentMargin()) + 2 + frame;
    if (height != this->height() || minimumHeight() != height) {
        setFixedHeight(height);
    }
}

}  // namespace welmora::settings
