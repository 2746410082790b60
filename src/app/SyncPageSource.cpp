/*
 * Picks where the sync page comes from: a factory set in the program, or else a library loaded at
 * run time from a folder. The result of loading is kept per folder, so later pages reuse the entry
 * function without touching the library again. When there is no entry function, the caller still
 * gets a widget, one that shows the loader's reason.
 */
#include "app/SyncPageSource.h"

#include "app/ErrorHandlers.h"
#include "sync/module/SyncModule.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/PageHeader.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibrary>
#include <QVBoxLayout>

namespace welmora::app {
namespace {

// While null, pages come from the module; a set factory takes precedence over it.
SyncPageFactory linkedFactory = nullptr;

// A null entry means failure, and then error holds the loader's text.
struct LoadedModule {
    sync::SyncPageEntry entry = nullptr;
    QString error;
};

LoadedModule load(const QString& folder)
{
    // The library stays loaded when the QLibrary object goes; every symbol
    // is bound now, so that a module that does not fit the program fails
    // here and not in the middle of a sync.
    QLibrary library(QDir(folder).filePath(QString::fromLatin1(sync::kSyncModuleName)));
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    LoadedModule module;
    if (!library.load()) {
        module.error = library.errorString();
        return module;
    }
    // The cast checks nothing: the exported function must really have the signature of
    // SyncPageEntry.
    module.entry = reinterpret_cast<sync::SyncPageEntry>(library.resolve(sync::kSyncPageEntry));
    if (!module.entry) {
        module.error = library.errorString();
    }
    return module;
}

// Loaded once per folder (the window thread only builds pages).
const LoadedModule& moduleIn(const QString& folder)
{
    // Unguarded static state, so calls must stay on one thread. The returned reference points into
    // the hash and should be used before another folder is inserted.
    static QHash<QString, LoadedModule> modules;
    auto found = modules.find(folder);
    if (found == modules.end()) {
        // A failure is stored too: it is logged once, and the same folder is not tried again in
        // this run.
        found = modules.insert(folder, load(folder));
        if (!found->entry) {
            logZoneError(QStringLiteral("Nie udało się wczytać modułu synchronizacji: ") +
                         found->error);
        }
    }
    return *found;
}

QWidget* unavailablePage(const QString& reason, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(
        new views::PageHeader(QStringLiteral("Synchronizacja z telefonem"), QString(), {}, page));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 24, 24, 24);
    body->addWidget(new views::ErrorPanel(
        QStringLiteral("Synchronizacja z telefonem jest niedostępna: nie udało się wczytać jej "
                       "modułu. Zainstaluj program ponownie."),
        reason, {}, page));
    body->addStretch(1);
    column->addLayout(body, 1);
    return page;
}

}  // namespace

// The entry function takes plain pointers, so the references are passed as addresses and must
// outlive whatever the page does with them.
QWidget* createSyncPageFromModule(const QString& folder, services::AppServices& services,
                                  store::Database& database, QWidget* parent)
{
    const LoadedModule& module = moduleIn(folder);
    if (!module.entry) {
        return unavailablePage(module.error, parent);
    }
    return module.entry(&services, &database, parent);
}

QWidget* createSyncPage(services::AppServices& services, store::Database& database, QWidget* parent)
{
    if (linkedFactory) {
        return linkedFactory(services, database, parent);
    }
    return createSyncPageFromModule(QCoreApplication::applicationDirPath(), services, database,
                                    parent);
}

void setSyncPageFactory(SyncPageFactory factory)
{
    linkedFactory = factory;
}

}  // namespace welmora::app
