#pragma once

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace welmora::protocols {

// Keeps `edit` at `limit` characters at most while it is typed or pasted
// into: what would go past the limit is not inserted, the text around it
// stays as it was.
void limitPlainText(QPlainTextEdit* edit, int limit);

// A small "12 / 300" that follows the length of `edit` (whose maxLength or
// limitPlainText holds it at `limit`); it turns red once the limit is reached.
QLabel* makeLengthCounter(QLineEdit* edit, int limit, QWidget* parent);
QLabel* makeLengthCounter(QPlainTextEdit* edit, int limit, QWidget* parent);

}  // namespace welmora::protocols
