/*
 * Runs backups and restores from two buttons and reports how they ended. Each click starts a
 * coroutine that asks for a folder, does the work through services_.backups with a service from
 * makeService, and writes the outcome to the message box. A restore goes further: the folder is
 * checked first, the user confirms, and a closing dialog follows success. The card can be
 * destroyed during any wait, so the coroutines hold a QPointer to it and test that before touching
 * members again. busy_ and databaseGone_ together decide whether another action may start.
 */
#include "settings/ui/BackupCard.h"

#include "services/AppServices.h"
#include "settings/core/BackupService.h"
#include "settings/ui/RestoreConfirmDialog.h"
#include "store/records/ErrorText.h"
#include "store/records/UserErrorText.h"
#include "store/sql/Background.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/Callout.h"
#include "views/widgets/SurfaceCard.h"
#include "views/widgets/TextHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace welmora::settings {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

// The outcome of the last action: a tinted box with an icon and the text,
// green for a success, red for a failure.
class BackupMessage : public views::Callout {
public:
    explicit BackupMessage(QWidget* parent) : views::Callout(views::StatusTone::success, parent)
    {
        setObjectName(QStringLiteral("backupMessage"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(10);
        icon_ = new views::IconView(Glyph::checkCircle, c::success, 18, this);
        row->addWidget(icon_, 0, Qt::AlignTop);
        text_ = new QLabel(this);
        text_->setObjectName(QStringLiteral("backupMessageText"));
        // Messages can carry folder paths and system error texts. Plain text keeps QLabel from
        // reading something like "<b>" in them as markup.
        text_->setTextFormat(Qt::PlainText);
        text_->setWordWrap(true);
        text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text_->setFont(views::theme::fontPx(13));
        text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        details_ = new QLabel(this);
        details_->setObjectName(QStringLiteral("backupMessageDetails"));
        details_->setTextFormat(Qt::PlainText);
        details_->setWordWrap(true);
        details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        details_->setFont(views::theme::fontPx(12));
        views::theme::setTone(details_, "secondary");
        auto* texts = new QVBoxLayout;
        texts->setSpacing(6);
        texts->addWidget(text_);
        texts->addWidget(details_);
        row->addLayout(texts, 1);
        // Stays hidden until the first message, so the card opens without an empty box.
        hide();
    }

    // `details`: what the engine or the system said, below the message.
    void show(const QString& text, bool error, const QString& details = {})
    {
        setTone(error ? views::StatusTone::danger : views::StatusTone::success);
        text_->setText(text);
        details_->setText(QStringLiteral("Szczegóły techniczne: ") + details);
        // The prefix above is set even when there are no details, so the label has to be hidden
        // then or it would show a heading with nothing after it.
        details_->setVisible(!details.isEmpty());
        icon_->setGlyph(error ? Glyph::warning : Glyph::checkCircle);
        icon_->setFilled(true);
        icon_->setColor(error ? c::error : c::success);
        text_->setStyleSheet(
            QStringLiteral("color: %1;").arg((error ? c::error : c::success).name()));
        // setVisible is needed here because the show of this class hides QWidget::show(), so a
        // call without arguments would not compile.
        setVisible(true);
    }

    QString text() const { return text_->text(); }
    // Read back from the box's tone instead of a separate flag, so it cannot differ from the
    // colour on screen. It is false before the first message.
    bool isError() const { return tone() == views::StatusTone::danger; }

private:
    views::IconView* icon_;
    QLabel* text_;
    QLabel* details_;
};

namespace {

const QString kBackupPickerTitle = QStringLiteral("Wybierz katalog kopii zapasowej");
const QString kBackupAccept = QStringLiteral("Zapisz kopię tutaj");
const QString kRestorePickerTitle = QStringLiteral("Wybierz katalog z kopią zapasową");
const QString kRestoreAccept = QStringLiteral("Odtwórz z tego katalogu");

// Ends in "Szczegóły: " because the caller appends the cause directly; kRestoreFailed and
// kRestoreAndRollbackFailed work the same way, while kNotABackup is complete as it is.
const QString kBackupFailed = QStringLiteral(
    "Nie udało się wykonać kopii zapasowej. Sprawdź, czy wybrana lokalizacja jest dostępna i czy "
    "jest na niej wolne miejsce. Szczegóły: ");
const QString kNotABackup = QStringLiteral(
    "Wybrany katalog nie zawiera kopii zapasowej tej aplikacji. Wskaż katalog, w którym wcześniej "
    "zapisano kopię.");
const QString kRestoreFailed = QStringLiteral(
    "Nie udało się odtworzyć danych z kopii — Twoje dotychczasowe dane pozostały nienaruszone, ale "
    "połączenie z bazą zostało już zamknięte. ZAMKNIJ I URUCHOM PONOWNIE APLIKACJĘ, zanim "
    "spróbujesz ponownie. Szczegóły: ");
// When putting the previous data back failed too, nothing may claim that the
// data is intact.
const QString kRestoreAndRollbackFailed = QStringLiteral(
    "Nie udało się odtworzyć danych z kopii, a przywrócenie poprzedniego stanu również się nie "
    "powiodło — dane mogą być niekompletne. Poprzednie pliki zachowano z końcówką "
    "„.przed-odtworzeniem”. ZAMKNIJ APLIKACJĘ i skontaktuj się z pomocą techniczną, zanim "
    "cokolwiek zmienisz. Szczegóły: ");

// Polish needs three forms: 1 zdjęcie, 3 zdjęcia, 5 zdjęć.
QString photoWord(qint64 count)
{
    return views::polishPlural(count, QStringLiteral("zdjęcie"), QStringLiteral("zdjęcia"),
                               QStringLiteral("zdjęć"));
}

QString backupDoneText(const BackupResult& result)
{
    // All four values go into a single arg call, which replaces the markers in one pass. With
    // chained calls a "%1" inside a folder name could be taken for a marker. The size is the
    // database and the photos together.
    return QStringLiteral("Kopia zapasowa gotowa: baza danych i %1 %2 (%3) w katalogu %4")
        .arg(QString::number(result.photoFiles), photoWord(result.photoFiles),
             formatByteSize(result.databaseBytes + result.photoBytes), result.folder);
}

views::OverlayOptions confirmOptions()
{
    views::OverlayOptions options;
    options.width = RestoreConfirmDialog::kWidth + 48;  // the content and the card's padding
    return options;
}

// Not dismissible, because after a restore the message about it must not vanish through a stray
// click beside the dialog.
views::OverlayOptions finishedOptions()
{
    views::OverlayOptions options;
    options.dismissible = false;
    options.width = 480;
    return options;
}

}  // namespace

// Units are powers of 1024: 1023 gives "1023 B", 1536 gives "2 KB" (1.5 rounded up) and 1048576
// gives "1.0 MB". Just below a megabyte rounding can give "1024 KB". Megabytes are the largest
// unit, so 5 GB reads "5120.0 MB".
QString formatByteSize(qint64 bytes)
{
    if (bytes < 1024) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    if (bytes >= 1024 * 1024) {
        // QString::number is not localised: the separator is always a point.
        return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1) +
               QStringLiteral(" MB");
    }
    return QString::number(qRound64(static_cast<double>(bytes) / 1024.0)) + QStringLiteral(" KB");
}

// Uses the real file system. The other constructor does all the building and lets the caller
// supply different file operations.
BackupCard::BackupCard(services::AppServices& services, QWidget* parent)
    : BackupCard(services, std::make_shared<store::SystemFileOps>(), parent)
{
}

BackupCard::BackupCard(services::AppServices& services, std::shared_ptr<store::FileOps> files,
                       QWidget* parent)
    : QWidget(parent), services_(services), files_(std::move(files))
{
    setObjectName(QStringLiteral("backupCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new views::SurfaceCard(nullptr, 20);
    card->body()->setSpacing(16);
    outer->addWidget(card);
    outer->addStretch(1);

    QLabel* intro = views::theme::makeLabel(
        QStringLiteral("Protokoły to Twoja dokumentacja — awaria dysku bez kopii oznacza ich "
                       "bezpowrotną utratę. Kopia to zwykły katalog z plikami: możesz wskazać "
                       "pendrive, dysk zewnętrzny albo folder synchronizowany z chmurą."),
        TextRole::bodyLarge);
    intro->setObjectName(QStringLiteral("backupIntro"));
    views::theme::setTone(intro, "secondary");
    intro->setWordWrap(true);
    card->body()->addWidget(intro);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    backupButton_ = new QPushButton(QStringLiteral("Wykonaj kopię zapasową"));
    backupButton_->setObjectName(QStringLiteral("backupButton"));
    views::theme::setVariant(backupButton_, "filled");
    backupButton_->setIconSize(QSize(16, 16));
    backupButton_->setIcon(views::icons::icon(Glyph::download, c::onAccent, 16));
    backupBusy_ = new views::ButtonBusyIcon(backupButton_, c::onAccent, 16, 2);
    restoreButton_ = new QPushButton(QStringLiteral("Odtwórz z kopii"));
    restoreButton_->setObjectName(QStringLiteral("restoreButton"));
    views::theme::setVariant(restoreButton_, "outlined");
    restoreButton_->setIconSize(QSize(16, 16));
    restoreButton_->setIcon(views::icons::icon(Glyph::backup, c::text, 16));
    for (QPushButton* button : {backupButton_, restoreButton_}) {
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    card->body()->addLayout(buttons);
    connect(backupButton_, &QPushButton::clicked, this,
            [this] { views::spawn(this, createBackup()); });
    connect(restoreButton_, &QPushButton::clicked, this,
            [this] { views::spawn(this, restoreBackup()); });

    messageBox_ = new BackupMessage(card);
    card->body()->addWidget(messageBox_);
}

BackupCard::~BackupCard() = default;

// Runs the source check off the calling thread and turns a refusal into a value: nullopt means the
// folder passed. Only BackupException is converted; other exceptions are not caught here.
QCoro::Task<std::optional<BackupException>> BackupCard::checkedSource(const BackupService& service,
                                                                      QString folder)
{
    // The lambda captures copies, so the background work depends neither on the caller's service
    // object nor on this card staying alive.
    auto check = [service, folder]() -> std::optional<BackupException> {
        try {
            service.checkRestoreSource(folder);
            return std::nullopt;
        } catch (const BackupException& e) {
            return e;
        }
    };
    std::optional<BackupException> refusal = co_await store::runInBackground(std::move(check));
    co_return refusal;
}

// Builds a new service for each action, all of them sharing the card's file operations.
BackupService BackupCard::makeService() const
{
    return BackupService(services_.seams.dataDir, services_.clock, files_);
}

void BackupCard::showBusy(bool busy)
{
    // Once the database is closed for good only a restart is left.
    backupButton_->setEnabled(!busy && !databaseGone_);
    restoreButton_->setEnabled(!busy && !databaseGone_);
    backupBusy_->setBusy(busy);
}

// Updates the stored copies and the visible box together; clearMessage resets the same set.
// Changing only one side would make them disagree.
void BackupCard::setMessage(const QString& text, bool error, const QString& details)
{
    message_ = text;
    details_ = details;
    error_ = error;
    messageBox_->show(text, error, details);
}

void BackupCard::clearMessage()
{
    message_.clear();
    details_.clear();
    error_ = false;
    messageBox_->hide();
}

QCoro::Task<void> BackupCard::createBackup()
{
    // Checked here as well as through the disabled buttons, so a call that arrives by another way
    // is turned down too.
    if (busy_.isBusy() || databaseGone_) {
        co_return;
    }
    QPointer<BackupCard> self(this);
    std::optional<QString> folder =
        co_await services_.seams.fileDialogs->pickFolder(this, kBackupPickerTitle, kBackupAccept);
    // The card may have been destroyed while the picker was open. A cancelled picker leaves
    // everything as it was, including the previous message.
    if (!self || !folder) {
        co_return;
    }
    busy_.setBusy(true);
    clearMessage();

    BackupService service = makeService();
    QString text;
    // Starts as true and is cleared only after the backup has returned its result, so every
    // exception path counts as a failure.
    bool failed = true;
    try {
        BackupResult result = co_await services_.backups.createBackup(service, *folder);
        text = backupDoneText(result);
        failed = false;
    } catch (const BackupException& e) {
        // A BackupException brings its own message for the user, so it stands alone; for other
        // errors the general text goes in front.
        text = e.message();
    } catch (...) {
        text = kBackupFailed + store::userErrorTextLogged(std::current_exception());
    }
    // The handlers above touch no members, so this one test after the try block covers both
    // outcomes. If the card is gone, the text is simply dropped.
    if (!self) {
        co_return;
    }
    busy_.setBusy(false);
    setMessage(text, failed);
}

QCoro::Task<void> BackupCard::restoreBackup()
{
    if (busy_.isBusy() || databaseGone_) {
        co_return;
    }
    QPointer<BackupCard> self(this);
    std::optional<QString> folder =
        co_await services_.seams.fileDialogs->pickFolder(this, kRestorePickerTitle, kRestoreAccept);
    if (!self || !folder) {
        co_return;
    }
    // A quick test that rejects an obviously wrong folder before the fuller background check and
    // before any dialog.
    if (!BackupService::looksLikeBackup(*folder)) {
        setMessage(kNotABackup, true);
        co_return;
    }
    // Everything that can refuse the backup is checked while the database is
    // still open: a refused backup costs nothing.
    busy_.setBusy(true);
    BackupService service = makeService();
    std::optional<BackupException> refusal = co_await checkedSource(service, *folder);
    if (!self) {
        co_return;
    }
    // Idle again while the user reads the confirmation, as no work is running then. The busy state
    // returns once the restore is confirmed.
    busy_.setBusy(false);
    if (refusal) {
        setMessage(refusal->message(), true, refusal->details());
        co_return;
    }
    views::Navigator* navigator = views::Navigator::of(this);
    // Without a navigator the user cannot be asked, so nothing is restored.
    if (!navigator) {
        co_return;
    }
    std::optional<bool> confirmed =
        co_await navigator->showDialog<bool>(new RestoreConfirmDialog, confirmOptions());
    // Only an explicit yes goes on; a dialog closed without an answer gives an empty optional and
    // counts as a no.
    if (!self || !confirmed || !*confirmed) {
        co_return;
    }
    busy_.setBusy(true);
    clearMessage();

    // Doubles as the success flag: it stays empty when restoreInPlace throws, and the failure
    // branch below tests exactly that.
    std::optional<RestoreResult> restored;
    QString text;
    QString details;
    try {
        RestoreResult result =
            co_await services_.backups.restoreInPlace(service, *folder, services_.restoresBegun);
        restored = result;
    } catch (const BackupException& e) {
        // rollbackFailed decides between the text that says the previous data is intact and the
        // one that says it may be incomplete. Mixing them up would tell the user something false
        // about their data.
        text = (e.rollbackFailed() ? kRestoreAndRollbackFailed : kRestoreFailed) + e.message();
        details = e.details();
    } catch (...) {
        text = kRestoreFailed + store::userErrorTextLogged(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    // Asked after success and failure alike, since a failed restore may also have closed the
    // database. It is set before the busy state ends, so that showBusy sees it and keeps the
    // buttons disabled.
    databaseGone_ = services_.backups.databaseClosed();
    busy_.setBusy(false);
    if (!restored) {
        setMessage(text, true, details);
        co_return;
    }
    // Looked up again because the restore was a long wait and the earlier pointer may no longer be
    // valid.
    navigator = views::Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    // Success is reported by this dialog alone; the message box was cleared before the restore and
    // stays hidden.
    auto* finished = new RestoreFinishedDialog(restored->photoFiles, *services_.seams.appExit);
    std::optional<bool> closed = co_await navigator->showDialog<bool>(finished, finishedOptions());
    // The answer changes nothing here, as the card has no step left after the dialog.
    Q_UNUSED(closed);
}

}  // namespace welmora::settings
