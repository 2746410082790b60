// A separate process that takes one photo file through what its import and
// its later use decode: the import's check (kind and sharpness), the
// thumbnails of the wizard and the lists, and the photo of the PDF. Prints
// the peak resident memory of the process ("VmHWM <kB>"). With "write-jpeg"
// or "write-png" it writes a large test picture row by row instead, so that
// the picture never lies in memory whole.
//
//     welmora_photo_memory_probe import <file>
//     welmora_photo_memory_probe write-jpeg <file> <width> <height>
//     welmora_photo_memory_probe write-png <file> <width> <height>

#include "protocols/core/PhotoFileCheck.h"
#include "protocols/core/pdf/PdfResources.h"
#include "services/Thumbnails.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <png.h>

using namespace welmora;

namespace {

// A plain picture with some texture, as a car body in daylight.
unsigned char shade(int x, int y, int channel)
{
    const int base = channel == 0 ? 150 : channel == 1 ? 160 : 175;
    return static_cast<unsigned char>(base + ((x / 64 + y / 64) % 2) * 30 + (x * 7 + y * 3) % 5);
}

bool writeJpeg(const char* path, int width, int height)
{
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        return false;
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                row[static_cast<size_t>(x) * 3 + c] = shade(x, y, c);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

// Mostly one colour, with a border: it compresses to well under a megabyte.
bool writePng(const char* path, int width, int height)
{
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    std::vector<unsigned char> plain(static_cast<size_t>(width) * 3, 0xC8);
    std::vector<unsigned char> edge(static_cast<size_t>(width) * 3, 0x20);
    for (int y = 0; y < height; ++y) {
        const bool border = y < 40 || y >= height - 40;
        for (int x = 0; x < 40 && !border; ++x) {
            plain[static_cast<size_t>(x) * 3] = 0x20;
        }
        png_write_row(png, border ? edge.data() : plain.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

int import(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return 2;
    }
    // The import's check of the copy, as the photo step runs it.
    const protocols::PhotoVerdict verdict = protocols::judgePhotoFile(path);
    // The wizard's tile, the protocol details' tile and a vehicle card.
    for (const QSize size : {QSize(440, 330), QSize(320, 240), QSize(112, 84)}) {
        const std::optional<QImage> picture = services::Thumbnails::decode(path, size);
        std::printf("thumbnail %dx%d: %s\n", size.width(), size.height(), picture ? "yes" : "no");
    }
    // The PDF's photo: a frame of the photo grid.
    const std::optional<QImage> printed = protocols::decodePdfPhoto(file.readAll(), {250, 188});
    std::printf("kind %d, verdict %s, pdf %s\n", static_cast<int>(verdict.kind),
                verdict.sharpness ? (verdict.sharpness->isBlurry ? "blurry" : "sharp") : "none",
                printed ? "yes" : "no");
    std::printf("VmHWM %ld\n", peakResidentKb());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QStringLiteral("import")) {
        return import(args[2]);
    }
    if (args.size() == 5) {
        const QByteArray path = QFile::encodeName(args[2]);
        const int width = args[3].toInt();
        const int height = args[4].toInt();
        if (args[1] == QStringLiteral("write-jpeg")) {
            return writeJpeg(path.constData(), width, height) ? 0 : 1;
        }
        if (args[1] == QStringLiteral("write-png")) {
            return writePng(path.constData(), width, height) ? 0 : 1;
        }
    }
    std::fprintf(stderr, "usage: import <file> | write-jpeg|write-png <file> <w> <h>\n");
    return 2;
}
