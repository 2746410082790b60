// The program as src/main.cpp starts it, over a temporary home: at its first
// frame the libraries it opens on first use (libcrypto, libqrencode) and the
// ones it no longer needs at all (Qt Concurrent, libpthread's stub, the
// network library of the sync module) are not in the process; an id, a
// signature and a vehicle's QR code made after that load them and come out
// right. Run by ctest; exits 0 when all of that holds.

#include "app/ErrorHandlers.h"
#include "app/ProductionSeams.h"
#include "app/Startup.h"
#include "protocols/core/VehicleQrLabel.h"
#include "store/integrity/Ed25519KeyPair.h"
#include "store/records/Domain.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

bool loaded(const char* library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

class Probe : public QObject {
public:
    explicit Probe(welmora::app::Program& program) : program_(program) {}

    int failures = 0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!checked_ && event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed() && program_.mainWindow()) {
                checked_ = true;
                for (const char* library : {"libcrypto.so", "libqrencode.so", "libQt6Concurrent.so",
                                            "libpthread.so", "libQt6Network.so"}) {
                    expect(!loaded(library), library, "is loaded at the first frame");
                }
                QTimer::singleShot(0, this, [this] { useThem(); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void useThem()
    {
        using namespace welmora;
        const QString id = store::newId();
        expect(QRegularExpression(
                   QStringLiteral(
                       "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                   .match(id)
                   .hasMatch(),
               "newId()", "is not a random UUID");
        expect(id != store::newId(), "newId()", "gives the same id twice");
        expect(loaded("libcrypto.so"), "libcrypto", "is not loaded by the first id");

        const auto pair = store::Ed25519KeyPair::fromSeed(QByteArray(32, '\x07'));
        const QString signature = pair.signBase64("wydanie");
        expect(store::verifySignature("wydanie", signature, pair.publicKeyBase64()), "a signature",
               "does not verify");
        expect(!store::verifySignature("zwrot", signature, pair.publicKeyBase64()), "a signature",
               "verifies another message");

        const protocols::QrModules modules = protocols::encodeQr(protocols::vehicleQrPayload(id));
        // A QR symbol is 21 modules a side and 4 more with each version.
        expect(modules.size >= 21 && (modules.size - 21) % 4 == 0 &&
                   modules.dark.size() == size_t(modules.size) * size_t(modules.size),
               "the vehicle's QR code", "is not a QR symbol");
        expect(loaded("libqrencode.so"), "libqrencode", "is not loaded by the first QR code");
        QCoreApplication::quit();
    }

    void expect(bool holds, const char* what, const char* fault)
    {
        if (!holds) {
            std::fprintf(stderr, "FAILED: %s %s\n", what, fault);
            ++failures;
        }
    }

    welmora::app::Program& program_;
    bool checked_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        qputenv(name, home.filePath(QString::fromLatin1(name)).toUtf8());
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    welmora::app::WelmoraApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Welmora"));
    QApplication::setApplicationName(QStringLiteral("Welmora"));

    welmora::app::Program program;
    Probe probe(program);
    app.installEventFilter(&probe);
    QTimer::singleShot(60000, &app, [&probe] {
        std::fprintf(stderr, "FAILED: the window did not show within 60 s\n");
        ++probe.failures;
        QCoreApplication::quit();
    });
    welmora::app::runGuarded(program, welmora::app::productionSeams());
    app.exec();
    if (probe.failures != 0) {
        return 1;
    }
    std::puts("the libraries the first frame does not need load on first use");
    return 0;
}
