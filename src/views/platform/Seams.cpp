#include "views/platform/Seams.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QProcess>
#include <QUrl>

#include <cstdlib>

namespace welmora::views {
namespace {

// Shows the dialog window-modally and waits for its answer without a nested
// event loop. The dialog deletes itself afterwards.
QCoro::Task<std::optional<QStringList>> ask(QFileDialog* dialog)
{
    QPointer<QFileDialog> guard(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (!guard || result != QDialog::Accepted) {
        co_return std::nullopt;
    }
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty()) {
        co_return std::nullopt;
    }
    co_return files;
}

}  // namespace

QCoro::Task<std::optional<QString>> QtFileDialogs::openFile(QWidget* parent, QString title,
                                                            QString filters)
{
    auto* dialog = new QFileDialog(parent, title, QString(), filters);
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
    auto* dialog = new QFileDialog(parent, title, QString(), filters);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    const std::optional<QStringList> files = co_await ask(dialog);
    co_return files;
}

QCoro::Task<std::optional<QString>> QtFileDialogs::pickFolder(QWidget* parent, QString title,
                                                              QString acceptLabel)
{
    auto* dialog = new QFileDialog(parent, title);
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
