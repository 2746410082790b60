#pragma once

#include <QWidget>

class QLabel;

namespace welmora::settings {

// The tab "Ogólne": where the data lives, how protocols are numbered, and
// the reminders that are always on.
class GeneralTab : public QWidget {
    Q_OBJECT

public:
    explicit GeneralTab(QWidget* parent = nullptr);

    // The support directory as the user's system writes paths.
    void setDataFolder(const QString& path);

private:
    QLabel* dataFolderLabel_ = nullptr;
};

}  // namespace welmora::settings
