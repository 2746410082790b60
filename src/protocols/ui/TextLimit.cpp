/*
 * Caps the length of a plain text editor and builds counters that follow an editor's length. The
 * cap works after the fact: one handler notes where characters were inserted, a second removes the
 * excess from that spot. Counters and cap measure a plain text editor through plainLength, so
 * their numbers agree.
 */
#include "protocols/ui/TextLimit.h"

#include "views/theme/Theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <memory>

namespace welmora::protocols {

namespace {

int plainLength(const QPlainTextEdit* edit)
{
    // The document counts the separator after its last paragraph too.
    return edit->document()->characterCount() - 1;
}

// Reaching the limit already counts as an error tone: 300 / 300 has it, 299 / 300 does not.
void showLength(QLabel* counter, int length, int limit)
{
    counter->setText(QStringLiteral("%1 / %2").arg(length).arg(limit));
    const char* tone = length >= limit ? "error" : "muted";
    // A new tone polishes the label again: only when it changes, not per key.
    if (counter->property("tone").toString() != QLatin1String(tone)) {
        views::theme::setTone(counter, tone);
    }
}

QLabel* counterLabel(QWidget* parent)
{
    QLabel* counter = views::theme::makeLabel(QString(), views::theme::TextRole::bodySmall, parent);
    counter->setObjectName(QStringLiteral("lengthCounter"));
    counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return counter;
}

}  // namespace

void limitPlainText(QPlainTextEdit* edit, int limit)
{
    // Where the last change put its characters, kept until the text has changed.
    struct Inserted {
        int position = 0;
        int added = 0;
    };
    // Shared by both handlers, which keep it alive after this function returns.
    auto last = std::make_shared<Inserted>();
    QTextDocument* document = edit->document();
    QObject::connect(document, &QTextDocument::contentsChange, edit,
                     [last](int position, int, int added) {
                         *last = {position, added};
                     });
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit, last] {
        const int excess = plainLength(edit) - limit;
        if (excess <= 0) {
            return;
        }
        // With a limit of 10, pasting 5 characters at position 3 into 8 gives 13: excess 3, end 8,
        // cut 3. Positions 5 to 8 go and the caret lands at 5, after the part that was kept.
        const int end = last->position + last->added;
        const int cut = std::min(excess, last->added);
        QTextCursor cursor(edit->document());
        if (cut > 0) {
            cursor.setPosition(end - cut);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
        } else {
            // A text set whole: its end goes.
            cursor.movePosition(QTextCursor::End);
            cursor.setPosition(cursor.position() - excess, QTextCursor::KeepAnchor);
        }
        // Removing text fires both signals again and overwrites last, so the caret below relies on
        // the local end and cut. The nested call returns at once if nothing is left over.
        cursor.removeSelectedText();
        if (cut > 0) {
            QTextCursor caret = edit->textCursor();
            caret.setPosition(end - cut);
            edit->setTextCursor(caret);
        }
    });
}

QLabel* makeLengthCounter(QLineEdit* edit, int limit, QWidget* parent)
{
    QLabel* counter = counterLabel(parent);
    QObject::connect(edit, &QLineEdit::textChanged, counter, [counter, limit](const QString& text) {
        showLength(counter, static_cast<int>(text.size()), limit);
    });
    // The signal reports changes only, so text already in the editor is counted here.
    showLength(counter, static_cast<int>(edit->text().size()), limit);
    return counter;
}

QLabel* makeLengthCounter(QPlainTextEdit* edit, int limit, QWidget* parent)
{
    QLabel* counter = counterLabel(parent);
    // This signal carries no text, so the length is read from the editor on each call.
    QObject::connect(edit, &QPlainTextEdit::textChanged, counter,
                     [counter, edit, limit] { showLength(counter, plainLength(edit), limit); });
    showLength(counter, plainLength(edit), limit);
    return counter;
}

}  // namespace welmora::protocols
