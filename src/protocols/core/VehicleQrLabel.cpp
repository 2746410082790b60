/*
 * Encodes text into QR modules with libqrencode and stores finished label PDFs under new names.
 * encodeQr gets the library's functions from libQrencode() and copies the result into its own
 * QrModules, so no library memory leaves it. Storing is a separate path: writeVehicleQrLabel
 * builds a name and hands the caller's PDF bytes to writeNewFile.
 */
#include "protocols/core/VehicleQrLabel.h"

#include "store/platform/OnDemandLibrary.h"
#include "store/records/Domain.h"
#include "store/records/StoreErrors.h"

#include <QDir>
#include <QFile>

#include <qrencode.h>

#include <memory>
#include <stdexcept>

namespace welmora::protocols {
namespace {

// libqrencode, opened with the first label (store/platform/OnDemandLibrary.h)
// rather than at the program's start; on Windows it is linked.
struct LibQrencode {
    decltype(&::QRcode_encodeData) QRcode_encodeData;
    decltype(&::QRcode_free) QRcode_free;
};

LibQrencode resolveLibQrencode()
{
#ifdef WELMORA_LIBQRENCODE_FILE
    const store::OnDemandLibrary library(WELMORA_LIBQRENCODE_FILE);
    return {library.function<decltype(&::QRcode_encodeData)>("QRcode_encodeData"),
            library.function<decltype(&::QRcode_free)>("QRcode_free")};
#else
    return {&::QRcode_encodeData, &::QRcode_free};
#endif
}

const LibQrencode& libQrencode()
{
    // Resolved on the first call and shared by all later ones; if resolving throws, the next call
    // tries again.
    static const LibQrencode functions = resolveLibQrencode();
    return functions;
}

struct QrcodeDeleter {
    void operator()(QRcode* code) const { libQrencode().QRcode_free(code); }
};

}  // namespace

QString vehicleQrPayload(const QString& vehicleId)
{
    return QStringLiteral("WLMVEHICLE1:") + vehicleId;
}

QrModules encodeQr(const QString& text)
{
    // The length passed on is in UTF-8 bytes, not characters: "Ł" counts as two.
    const QByteArray utf8 = text.toUtf8();
    const std::unique_ptr<QRcode, QrcodeDeleter> code(libQrencode().QRcode_encodeData(
        static_cast<int>(utf8.size()), reinterpret_cast<const unsigned char*>(utf8.constData()), 0,
        QR_ECLEVEL_H));
    if (!code) {
        throw std::runtime_error("Nie udało się zakodować kodu QR");
    }
    QrModules modules;
    modules.size = code->width;
    modules.dark.resize(static_cast<size_t>(code->width) * static_cast<size_t>(code->width));
    // The library keeps a module's colour in the lowest bit of its byte and other details in the
    // rest, hence the mask. A code 21 wide has 441 entries, and module (x, y) is entry y * 21 + x.
    for (size_t i = 0; i < modules.dark.size(); ++i) {
        modules.dark[i] = (code->data[i] & 1) != 0;
    }
    return modules;
}

QString vehicleQrLabelFileName(const QString& registrationNumber)
{
    QString safe = registrationNumber;
    // "WX 12/3" becomes "WX_12_3", so a slash cannot turn part of the number into a folder. "WX 1"
    // and "WX-1" both become "WX_1"; the id that follows tells their files apart.
    for (QChar& c : safe) {
        const char16_t u = c.unicode();
        const bool plain =
            (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
        if (!plain) {
            c = QLatin1Char('_');
        }
    }
    return QStringLiteral("etykieta-qr-") + safe + QLatin1Char('-') + store::newId() +
           QStringLiteral(".pdf");
}

void writeNewFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // NewOnly opens with O_CREAT | O_EXCL: it creates the file or fails, and
    // never opens what is already there, a link included.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        file.write(content) != content.size() || !file.flush()) {
        // flush() belongs to the test because write() may only fill a buffer, and a full disk can
        // then show first when the buffer is written out.
        throw store::FileSystemException(QStringLiteral("Nie udało się zapisać etykiety"), path,
                                         file.errorString());
    }
}

QString writeVehicleQrLabel(const QByteArray& pdf, const QString& folder,
                            const QString& registrationNumber)
{
    const QString path = QDir(folder).filePath(vehicleQrLabelFileName(registrationNumber));
    writeNewFile(path, pdf);
    return path;
}

}  // namespace welmora::protocols
