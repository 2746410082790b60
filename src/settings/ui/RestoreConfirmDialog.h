#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace welmora::services {
class AppExit;
}

namespace welmora::settings {

// The typed confirmation of a restore. Shown as a dialog route of result
// bool: true for "Odtwórz dane", false for "Anuluj", none when dismissed.
class RestoreConfirmDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 480;

    explicit RestoreConfirmDialog(QWidget* parent = nullptr);

    // Whether `typed`, trimmed and in upper case, is the word "ODTWÓRZ".
    static bool matchesConfirmation(const QString& typed);

    bool isConfirmable() const { return matches_; }

private:
    QLineEdit* field_;
    QPushButton* confirm_;
    bool matches_ = false;
};

// Shown after a successful restore, not to be dismissed: its one button ends
// the program with exit code 0, because this run still shows the old data.
class RestoreFinishedDialog : public QWidget {
    Q_OBJECT

public:
    RestoreFinishedDialog(qint64 restoredPhotos, services::AppExit& exit,
                          QWidget* parent = nullptr);
};

}  // namespace welmora::settings
