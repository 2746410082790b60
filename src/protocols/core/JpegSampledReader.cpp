/*
 * Decodes a JPEG row by row through libjpeg and copies only the sampled pixels into a small image.
 * sample() owns the decompressor and all buffers; begin() must succeed before the output size is
 * known, and readSampledRows() then fills the image. A libjpeg error in either helper jumps back
 * into that helper, which returns false, and sample() still destroys the decompressor.
 */
#include "protocols/core/JpegSampledReader.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace welmora::protocols {
namespace {

// libjpeg reports errors through error_exit, which jumps back to the last
// setjmp: each step that may fail runs in a function of its own holding no
// C++ object, so nothing is left undestroyed by the jump.
struct ErrorManager {
    // Must stay the first member: jumpBack casts libjpeg's pointer to this base back to the whole
    // ErrorManager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return to it. The setjmp frame jumped to must still be
// active, which is why each helper sets its own.
[[noreturn]] void jumpBack(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void stayQuiet(j_common_ptr, int) {}

bool begin(jpeg_decompress_struct* info, ErrorManager* errors, const QByteArray* bytes)
{
    if (setjmp(errors->jump)) {
        return false;
    }
    jpeg_create_decompress(info);
    // libjpeg reads straight from this memory without copying it, so the bytes must stay alive and
    // unchanged until the last row is read.
    jpeg_mem_src(info, reinterpret_cast<const unsigned char*>(bytes->constData()),
                 static_cast<unsigned long>(bytes->size()));
    jpeg_read_header(info, TRUE);
    if (info->num_components != 1 && info->num_components != 3) {
        return false;  // CMYK and the like
    }
    // Set after the header, which fills in a default colour space, and before the start, which
    // fixes the conversion. Grey pictures are expanded to three channels as well.
    info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info);
    return info->output_components == 3;
}

// Borrowed pointers and plain numbers only, so that readSampledRows holds nothing with a
// destructor when a jump leaves it.
struct Sampling {
    JDIMENSION height;
    unsigned char* row;
    const JDIMENSION* columns;
    unsigned char* out;
    qsizetype outStride;
    JDIMENSION outWidth;
    JDIMENSION outHeight;
};

bool readSampledRows(jpeg_decompress_struct* info, ErrorManager* errors, const Sampling* s)
{
    if (setjmp(errors->jump)) {
        return false;
    }
    JDIMENSION next = 0;
    while (info->output_scanline < info->output_height && next < s->outHeight) {
        // Taken before the read, which advances output_scanline.
        const JDIMENSION y = info->output_scanline;
        JSAMPROW rows[1] = {s->row};
        jpeg_read_scanlines(info, rows, 1);
        // Output row `next` takes source row floor(next * height / outHeight): 10 rows sampled to
        // 4 use rows 0, 2, 5 and 7. The 64-bit product cannot overflow.
        while (next < s->outHeight && static_cast<JDIMENSION>(static_cast<quint64>(next) *
                                                              s->height / s->outHeight) == y) {
            auto* line =
                reinterpret_cast<QRgb*>(s->out + static_cast<qsizetype>(next) * s->outStride);
            for (JDIMENSION x = 0; x < s->outWidth; ++x) {
                const unsigned char* pixel = s->row + static_cast<size_t>(s->columns[x]) * 3;
                line[x] = qRgb(pixel[0], pixel[1], pixel[2]);
            }
            ++next;
        }
    }
    return next == s->outHeight;
}

}  // namespace

std::optional<QImage> JpegSampledReader::sample(const QByteArray& bytes, QSize target)
{
    if (bytes.isEmpty() || target.isEmpty()) {
        return std::nullopt;
    }
    // Zeroed so that the destroy call below also works when begin() fails before the decompressor
    // is set up.
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpBack;
    errors.base.emit_message = stayQuiet;
    std::optional<QImage> result;
    // Order matters: output_width and output_height are valid only once begin() has returned true.
    if (begin(&info, &errors, &bytes) &&
        static_cast<JDIMENSION>(target.width()) <= info.output_width &&
        static_cast<JDIMENSION>(target.height()) <= info.output_height) {
        const auto outWidth = static_cast<JDIMENSION>(target.width());
        QImage out(target, QImage::Format_RGB32);
        std::vector<unsigned char> row(static_cast<size_t>(info.output_width) * 3);
        std::vector<JDIMENSION> columns(outWidth);
        // The column mapping is the same for every row, so it is worked out once.
        for (JDIMENSION x = 0; x < outWidth; ++x) {
            columns[x] =
                static_cast<JDIMENSION>(static_cast<quint64>(x) * info.output_width / outWidth);
        }
        const Sampling sampling{info.output_height,
                                row.data(),
                                columns.data(),
                                out.bits(),
                                out.bytesPerLine(),
                                outWidth,
                                static_cast<JDIMENSION>(target.height())};
        // The null check comes first because a failed image allocation leaves no pixels to write
        // to.
        if (!out.isNull() && readSampledRows(&info, &errors, &sampling)) {
            result = std::move(out);
        }
    }
    // Destroying, unlike finishing, is allowed while rows remain unread, as they do when sampling
    // ends before the last row.
    jpeg_destroy_decompress(&info);
    return result;
}

}  // namespace welmora::protocols
