/*
 * Reads a PNG through libpng one row at a time, holding one decoded row and the small result
 * instead of the whole picture. Both read() and sample() run the same course: startPng ties libpng
 * to the device, readHeader settles the size and a fixed layout of four bytes per pixel, a row
 * loop fills the QImage, and the libpng structures are destroyed at the end. They differ in the
 * loop: readRows averages blocks, readSampledRows copies chosen pixels. The device must stand at
 * the PNG signature when either is called.
 */
#include "protocols/core/PngScaledReader.h"

#include <QIODevice>

#include <png.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace welmora::protocols {
namespace {

// libpng reports errors by jumping back to the last setjmp, so each step that
// may fail runs in a function of its own that holds no C++ object: nothing
// is left undestroyed by the jump.

void readFromDevice(png_structp png, png_bytep data, png_size_t length)
{
    // libpng expects exactly `length` bytes and has no return value to learn otherwise, so a
    // truncated file must end in png_error, which jumps to the setjmp of the step now running.
    auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
    if (device->read(reinterpret_cast<char*>(data), static_cast<qint64>(length)) !=
        static_cast<qint64>(length)) {
        png_error(png, "short read");
    }
}

void ignoreWarning(png_structp, png_const_charp) {}

struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool alpha = false;
    bool interlaced = false;
};

// Reads the header and asks for rows of 8-bit RGBA, whatever the file holds.
bool readHeader(png_structp png, png_infop info, Header* header)
{
    // Each step sets its own jump target, because one left by a function that has returned must
    // not be jumped to.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_info(png, info);
    int depth = 0;
    int colour = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &header->width, &header->height, &depth, &colour, &interlace, nullptr,
                 nullptr);
    // Transparency may also come from a tRNS chunk, in a palette picture for example, and
    // png_set_expand turns that into a real alpha channel. This has to be known before the filler
    // is chosen, or a row would not come out at four bytes per pixel.
    header->alpha =
        (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    header->interlaced = interlace != PNG_INTERLACE_NONE;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    if (!header->alpha) {
        // The fourth byte is 0xFF because Format_RGBX8888 requires it; averaging a block of 255s
        // gives 255 again.
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_read_update_info(png, info);
    // The row buffers are allocated as width x 4, so any other row length would make png_read_row
    // write past them or leave part unfilled.
    return png_get_rowbytes(png, info) == static_cast<png_size_t>(header->width) * 4;
}

// What readRows and flushBlock work on. The pointers are borrowed from vectors and a QImage that
// read() owns, which keeps objects with destructors out of the function that may be jumped out of.
struct Reduction {
    png_uint_32 width;
    png_uint_32 height;
    int factor;
    unsigned char* row;   // one decoded row, width x 4
    std::uint32_t* sums;  // per reduced pixel and channel
    unsigned char* out;   // the reduced picture's first line
    qsizetype outStride;
    png_uint_32 outWidth;
};

// Turns the sums of a finished block row into one line of output and zeroes them for the next.
// `rowsIn` is how many source rows were added, fewer than the factor for the last block row of
// some pictures.
void flushBlock(const Reduction& r, png_uint_32 outRow, png_uint_32 rowsIn)
{
    unsigned char* line = r.out + static_cast<qsizetype>(outRow) * r.outStride;
    const auto factor = static_cast<png_uint_32>(r.factor);
    for (png_uint_32 x = 0; x < r.outWidth; ++x) {
        // The last block may be narrower: width 10 with factor 4 gives three blocks of 4, 4 and 2
        // columns. Dividing by the real count keeps the edge from turning dark.
        const png_uint_32 columns = std::min(factor, r.width - x * factor);
        const std::uint32_t count = columns * rowsIn;
        for (int c = 0; c < 4; ++c) {
            std::uint32_t& sum = r.sums[x * 4 + static_cast<png_uint_32>(c)];
            // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives (7 + 2) / 4
            // = 2.
            line[x * 4 + static_cast<png_uint_32>(c)] =
                static_cast<unsigned char>((sum + count / 2) / count);
            sum = 0;
        }
    }
}

bool readRows(png_structp png, const Reduction& r)
{
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    const auto factor = static_cast<png_uint_32>(r.factor);
    for (png_uint_32 y = 0; y < r.height; ++y) {
        png_read_row(png, r.row, nullptr);
        for (png_uint_32 x = 0; x < r.width; ++x) {
            std::uint32_t* sum = r.sums + (x / factor) * 4;
            const unsigned char* pixel = r.row + static_cast<size_t>(x) * 4;
            sum[0] += pixel[0];
            sum[1] += pixel[1];
            sum[2] += pixel[2];
            sum[3] += pixel[3];
        }
        // Height 10 with factor 4 flushes after rows 3, 7 and 9, into output rows 0, 1 and 2 with
        // 4, 4 and 2 rows summed.
        if ((y + 1) % factor == 0 || y + 1 == r.height) {
            flushBlock(r, y / factor, y % factor + 1);
        }
    }
    return true;
}

struct Sampling {
    png_uint_32 width;
    png_uint_32 height;
    unsigned char* row;          // one decoded row, width x 4
    const png_uint_32* columns;  // the source column of each target column
    unsigned char* out;
    qsizetype outStride;
    png_uint_32 outWidth;
    png_uint_32 outHeight;
};

// Copies the sampled pixels and stops once the last target row is filled. With 10 rows sampled to
// 4, rows 0, 2, 5 and 7 are taken and the last two are not decoded. Rows between samples must
// still be read, as a PNG is decompressed in order.
bool readSampledRows(png_structp png, const Sampling& s)
{
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_uint_32 next = 0;  // the target row to fill
    for (png_uint_32 y = 0; y < s.height && next < s.outHeight; ++y) {
        png_read_row(png, s.row, nullptr);
        // Target row t takes source row floor(t * height / outHeight).
        while (next < s.outHeight &&
               static_cast<png_uint_32>(static_cast<quint64>(next) * s.height / s.outHeight) == y) {
            unsigned char* line = s.out + static_cast<qsizetype>(next) * s.outStride;
            for (png_uint_32 x = 0; x < s.outWidth; ++x) {
                std::memcpy(line + static_cast<size_t>(x) * 4,
                            s.row + static_cast<size_t>(s.columns[x]) * 4, 4);
            }
            ++next;
        }
    }
    return next == s.outHeight;
}

// Makes the read and info structures, reading from `device`; both null on failure.
std::pair<png_structp, png_infop> startPng(QIODevice& device)
{
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignoreWarning);
    if (!png) {
        return {nullptr, nullptr};
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return {nullptr, nullptr};
    }
    png_set_read_fn(png, &device, readFromDevice);
    return {png, info};
}

}  // namespace

std::optional<QImage> PngScaledReader::sample(QIODevice& device, QSize target)
{
    auto [png, info] = startPng(device);
    if (!png) {
        return std::nullopt;
    }
    Header header;
    std::optional<QImage> result;
    // Without interlacing, each png_read_row call yields the next full row, which the loop relies
    // on. There is no early return from here on, so the structures from startPng are destroyed
    // whatever fails.
    if (readHeader(png, info, &header) && !header.interlaced && target.width() > 0 &&
        target.height() > 0 && static_cast<png_uint_32>(target.width()) <= header.width &&
        static_cast<png_uint_32>(target.height()) <= header.height) {
        const auto outWidth = static_cast<png_uint_32>(target.width());
        QImage out(target, header.alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
        std::vector<unsigned char> row(static_cast<size_t>(header.width) * 4);
        std::vector<png_uint_32> columns(outWidth);
        for (png_uint_32 x = 0; x < outWidth; ++x) {
            columns[x] =
                static_cast<png_uint_32>(static_cast<quint64>(x) * header.width / outWidth);
        }
        if (!out.isNull()) {
            const Sampling sampling{header.width, header.height,
                                    row.data(),   columns.data(),
                                    out.bits(),   out.bytesPerLine(),
                                    outWidth,     static_cast<png_uint_32>(target.height())};
            if (readSampledRows(png, sampling)) {
                result = std::move(out);
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

int PngScaledReader::factorFor(QSize stored, QSize wanted)
{
    // An empty `wanted` would divide by zero below.
    if (!stored.isValid() || wanted.isEmpty()) {
        return 1;
    }
    // The smaller ratio decides, so neither side falls below `wanted`: 6000 x 4000 for 900 x 900
    // gives min(6, 4) = 4, thus 1500 x 1000. The clamp lifts a ratio of 0, from a picture smaller
    // than wanted, to 1.
    const int factor = std::min(stored.width() / wanted.width(), stored.height() / wanted.height());
    return std::clamp(factor, 1, kMaxFactor);
}

std::optional<QImage> PngScaledReader::read(QIODevice& device, int factor)
{
    auto [png, info] = startPng(device);
    if (!png) {
        return std::nullopt;
    }
    Header header;
    std::optional<QImage> result;
    if (readHeader(png, info, &header) && !header.interlaced && header.width > 0 &&
        header.height > 0 && factor >= 1 && factor <= kMaxFactor) {
        const auto step = static_cast<png_uint_32>(factor);
        // Rounded up so that leftover columns and rows get a block of their own: 15000 columns by
        // 7 make 2143 blocks, the last one 6 wide.
        const png_uint_32 outWidth = (header.width + step - 1) / step;
        const png_uint_32 outHeight = (header.height + step - 1) / step;
        QImage out(static_cast<int>(outWidth), static_cast<int>(outHeight),
                   header.alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
        std::vector<unsigned char> row(static_cast<size_t>(header.width) * 4);
        // Must start at zero, as readRows only adds. At the largest factor a sum reaches 1024 x
        // 1024 x 255 = 267386880, well within 32 bits.
        std::vector<std::uint32_t> sums(static_cast<size_t>(outWidth) * 4, 0);
        if (!out.isNull()) {
            const Reduction reduction{header.width,       header.height, factor,
                                      row.data(),         sums.data(),   out.bits(),
                                      out.bytesPerLine(), outWidth};
            if (readRows(png, reduction)) {
                result = std::move(out);
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

}  // namespace welmora::protocols
