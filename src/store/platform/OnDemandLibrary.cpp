#include "store/platform/OnDemandLibrary.h"

#include "store/sql/SqlErrors.h"

#include <QString>

#ifndef Q_OS_WIN
#include <dlfcn.h>
#endif

namespace welmora::store {
namespace {

[[noreturn]] void fail(const QString& what)
{
#ifndef Q_OS_WIN
    const char* reason = dlerror();
#else
    const char* reason = nullptr;
#endif
    QString message = what;
    if (reason) {
        message += QStringLiteral(" (") + QString::fromLocal8Bit(reason) + QStringLiteral(")");
    }
    throw DataException(message + QStringLiteral(". Zainstaluj program ponownie."));
}

}  // namespace

OnDemandLibrary::OnDemandLibrary(const char* fileName) : fileName_(fileName)
{
#ifndef Q_OS_WIN
    // Every symbol bound now: a library that does not fit fails here, once,
    // and not in the middle of the work that needed it.
    handle_ = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
#endif
    if (!handle_) {
        fail(QStringLiteral("Nie udało się wczytać biblioteki %1")
                 .arg(QString::fromLatin1(fileName)));
    }
}

void* OnDemandLibrary::address(const char* name) const
{
    void* found = nullptr;
#ifndef Q_OS_WIN
    found = dlsym(handle_, name);
#endif
    if (!found) {
        fail(QStringLiteral("W bibliotece %1 brakuje funkcji %2")
                 .arg(QString::fromLatin1(fileName_), QString::fromLatin1(name)));
    }
    return found;
}

}  // namespace welmora::store
