#include "views/platform/Seams.h"

#include "views/widgets/Pickers.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QProcess>
#include <QUrl>

#include <coroutine>
#include <cstdlib>
#include <memory>

namespace welmora::views {
namespace {

// Waits for a dialog's answer: its result code, or Rejected when the dialog
// is destroyed unanswered (its owner went first). The waiting coroutine is
// resumed from the event loop through an object of the awaiter's own, never
// through the dialog: a call queued on the dialog would be dropped with it.
class DialogAnswer {
public:
    explicit DialogAnswer(QDialog* dialog) : target_(dialog), state_(std::make_shared<State>())
    {
        state_->dialog = dialog;
    }

    bool await_ready() const noexcept { return state_->dialog.isNull(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        State* state = state_.get();
        state->waiting = waiting;
        QObject::connect(target_, &QDialog::finished, &state->relay,
                         [state](int result) { state->answer(result); });
        QObject::connect(target_, &QObject::destroyed, &state->relay,
                         [state] { state->answer(QDialog::Rejected); });
    }
    int await_resume() const noexcept { return state_->result; }

private:
    // Shared, so that the awaiter itself may be copied; the relay and its
    // connections end with the last copy.
    struct State {
        // Only as a QObject: while it is being destroyed it is a QDialog no more.
        QPointer<QObject> dialog;
        QObject relay;
        std::coroutine_handle<> waiting;
        int result = QDialog::Rejected;
        bool answered = false;

        void answer(int value)
        {
            if (answered) {
                return;
            }
            answered = true;
            result = value;
            if (dialog) {
                QObject::disconnect(dialog, nullptr, &relay, nullptr);
            }
            QMetaObject::invokeMethod(
                &relay, [handle = waiting] { handle.resume(); }, Qt::QueuedConnection);
        }
    };
    QDialog* target_;
    std::shared_ptr<State> state_;
};

// Shows the dialog window-modally and waits for its answer without a nested
// event loop. The dialog stays alive until its answer has been read, then
// goes; when its owner takes it away first, there is no answer.
QCoro::Task<std::optional<QStringList>> ask(QFileDialog* dialog)
{
    QPointer<QFileDialog> guard(dialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    DialogAnswer answer(dialog);
    const int result = co_await answer;
    if (!guard) {
        co_return std::nullopt;
    }
    const QStringList files = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || files.isEmpty()) {
        co_return std::nullopt;
    }
    co_return files;
}

}  // namespace

QCoro::Task<std::optional<QString>> QtFileDialogs::openFile(QWidget* parent, QString title,
                                                            QString filters)
{
    QFileDialog* dialog = makeFileDialog(parent, title, filters);
    dialog->setFileMode(QFileDialog::ExistingFile);
    const std::optional<QStringList> files = co_await ask(dialog);
    if (!files) {
        co_return std::nullopt;
    }
    co_return files->front();
}

QCoro::Task<std::optional<QStringList>> QtFileDialogs::openFiles(QWidget* parent, QString title,
                                                                 QString filters)
{
    QFileDialog* dialog = makeFileDialog(parent, title, filters);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    const std::optional<QStringList> files = co_await ask(dialog);
    co_return files;
}

QCoro::Task<std::optional<QString>> QtFileDialogs::pickFolder(QWidget* parent, QString title,
                                                              QString acceptLabel)
{
    QFileDialog* dialog = makeFileDialog(parent, title);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setLabelText(QFileDialog::Accept, acceptLabel);
    const std::optional<QStringList> files = co_await ask(dialog);
    if (!files) {
        co_return std::nullopt;
    }
    co_return files->front();
}

bool SystemDocumentOpener::open(const QString& path)
{
#ifdef Q_OS_WIN
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#else
    return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
#endif
}

bool SystemDocumentSharer::share(const QString& path, const QString& subject)
{
#ifdef Q_OS_WIN
    Q_UNUSED(subject);
    return QProcess::startDetached(QStringLiteral("explorer.exe"),
                                   {QStringLiteral("/select,") + QDir::toNativeSeparators(path)});
#else
    return QProcess::startDetached(
        QStringLiteral("xdg-email"),
        {QStringLiteral("--subject"), subject, QStringLiteral("--attach"), path});
#endif
}

void ProcessExit::exit(int code)
{
    QCoreApplication::exit(code);
}

}  // namespace welmora::views
