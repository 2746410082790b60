// The program as src/main.cpp starts it, over a temporary home: at its first
// frame the libraries it opens on first use (libcrypto, libqrencode) and the
// ones it no longer needs at all (Qt Concurrent, libpthread's stub, the
// network library of the sync module) are not in the process; an id, a
// signature and a vehicle's QR code made after that load them and come out
// right. Run by ctest; exits 0 when all of that holds.

#include "FirstFrameProbe.h"
#include "protocols/core/VehicleQrLabel.h"
#include "store/integrity/Ed25519KeyPair.h"
#include "store/records/Domain.h"

#include <QRegularExpression>

#include <string>

namespace {

using welmora::test::isLoaded;

class Probe : public welmora::test::FirstFrameProbe {
protected:
    void atFirstFrame() override
    {
        for (const char* library : {"libcrypto.so", "libqrencode.so", "libQt6Concurrent.so",
                                    "libpthread.so", "libQt6Network.so"}) {
            expect(!isLoaded(library), std::string(library) + " is loaded at the first frame");
        }
    }

    void afterFirstFrame() override
    {
        using namespace welmora;
        const QString id = store::newId();
        expect(QRegularExpression(
                   QStringLiteral(
                       "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                   .match(id)
                   .hasMatch(),
               "newId() is not a random UUID");
        expect(id != store::newId(), "newId() gives the same id twice");
        expect(isLoaded("libcrypto.so"), "libcrypto is not loaded by the first id");

        const auto pair = store::Ed25519KeyPair::fromSeed(QByteArray(32, '\x07'));
        const QString signature = pair.signBase64("wydanie");
        expect(store::verifySignature("wydanie", signature, pair.publicKeyBase64()),
               "a signature does not verify");
        expect(!store::verifySignature("zwrot", signature, pair.publicKeyBase64()),
               "a signature verifies another message");

        const protocols::QrModules modules = protocols::encodeQr(protocols::vehicleQrPayload(id));
        // A QR symbol is 21 modules a side and 4 more with each version.
        expect(modules.size >= 21 && (modules.size - 21) % 4 == 0 &&
                   modules.dark.size() == size_t(modules.size) * size_t(modules.size),
               "the vehicle's QR code is not a QR symbol");
        expect(isLoaded("libqrencode.so"), "libqrencode is not loaded by the first QR code");
    }
};

}  // namespace

int main(int argc, char** argv)
{
    Probe probe;
    return welmora::test::runFirstFrameProbe(
        argc, argv, probe, "the libraries the first frame does not need load on first use");
}
