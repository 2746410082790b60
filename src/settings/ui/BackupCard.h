#pragma once

#include "settings/core/BackupService.h"
#include "store/files/FileOps.h"
#include "views/widgets/BusyAction.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace welmora::services {
class AppServices;
}
namespace welmora::views {
class ButtonBusyIcon;
}

namespace welmora::settings {

class BackupMessage;

// A byte count for people: "1023 B", "1 KB", "1024 KB", "1.0 MB", "5.5 MB"
// (a point as decimal separator whatever the locale).
QString formatByteSize(qint64 bytes);

// The card of the tab "Kopia zapasowa": writes a backup into a folder of the
// user's choice and restores the data from one, and shows the outcome of the
// last action. A restore closes the application's database first; after a
// successful one only ending the program is left (RestoreFinishedDialog).
class BackupCard : public QWidget {
    Q_OBJECT

public:
    explicit BackupCard(services::AppServices& services, QWidget* parent = nullptr);
    // With the file operations a test wants the restore to run on.
    BackupCard(services::AppServices& services, std::shared_ptr<store::FileOps> files,
               QWidget* parent = nullptr);
    ~BackupCard() override;

    QCoro::Task<void> createBackup();
    QCoro::Task<void> restoreBackup();

    bool isBusy() const { return busy_.isBusy(); }
    // The message of the last action ("" when none) and its tone.
    QString message() const { return message_; }
    // The technical details shown below the message ("" when none).
    QString details() const { return details_; }
    bool isError() const { return error_; }

private:
    BackupService makeService() const;
    // The refusal of `folder` by BackupService::checkRestoreSource, checked on
    // a pool thread; none when it may be restored.
    static QCoro::Task<std::optional<BackupException>> checkedSource(const BackupService& service,
                                                                     QString folder);
    // The buttons and the spinner as the busy state is.
    void showBusy(bool busy);
    void setMessage(const QString& text, bool error, const QString& details = {});
    void clearMessage();

    services::AppServices& services_;
    std::shared_ptr<store::FileOps> files_;
    views::BusyAction busy_{this, [this](bool busy) {
                                showBusy(busy);
                            }};
    // Closed by a restore that then failed: the program must be restarted.
    bool databaseGone_ = false;
    bool error_ = false;
    QString message_;
    QString details_;
    QPushButton* backupButton_;
    QPushButton* restoreButton_;
    views::ButtonBusyIcon* backupBusy_;
    BackupMessage* messageBox_;
};

}  // namespace welmora::settings
