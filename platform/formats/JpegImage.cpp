// JPEG reader on libjpeg-turbo (decompression from memory). libjpeg reports errors by longjmp, so
// every call that may fail runs inside a plain C-style function below that holds only raw pointers
// and POD, keeps its setjmp to itself and hands back the library's message in a buffer; the exception
// is thrown only once back in C++.
#include "platform/formats/JpegImage.h"

#include "platform/base/Limits.h"
#include "platform/base/Exceptions.h"
#include "platform/formats/Orientation.h"
#include "platform/formats/PictureLimits.h"
#include "platform/formats/UprightRows.h"

#include <QImage>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>  // after <cstdio>: it needs FILE
#include <jerror.h>

namespace {

struct TJpegErrors {
    jpeg_error_mgr manager;  // first, so that libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf jump;
    char error[JMSG_LENGTH_MAX];       // the message that stopped decoding
    char lostPixels[JMSG_LENGTH_MAX];  // the first warning that meant pixels were lost, or empty
};

// Everything the C-style steps share. POD only: it lives in the C++ frame that calls them.
struct TJpegJob {
    jpeg_decompress_struct decoder;
    TJpegErrors errors;
    jpeg_progress_mgr progress;
    bool created;                    // decoder needs jpeg_destroy_decompress
    bool cmyk;                       // decoded as CMYK (or YCCK turned into CMYK) and turned into RGB here
    bool inverted;                   // CMYK stored inverted, as Adobe's applications write it
    bool greyTrial;                  // colour stored as YCbCr in one scan: decoded in the hope that every pixel is grey
    int maxScans;                    // the most scans this picture may have
    std::uint64_t coefficientBytes;  // what a file of several scans keeps of the whole picture
};

[[noreturn]] void OnJpegError(j_common_ptr common)
{
    auto* errors = reinterpret_cast<TJpegErrors*>(common->err);
    (*common->err->format_message)(common, errors->error);
    std::longjmp(errors->jump, 1);
}

// libjpeg carries on past a truncated or corrupt stream with a warning and grey filler; such a
// picture is refused once decoding is over. A file cut anywhere, even just before its end marker,
// counts: the decoder reads ahead, so it cannot tell whether the missing bytes held pixels. Warnings
// that cost no pixels (stray bytes between markers, an odd JFIF version) are ignored.
void OnJpegMessage(j_common_ptr common, int level)
{
    if (level >= 0)
        return;  // trace messages
    auto* errors = reinterpret_cast<TJpegErrors*>(common->err);
    switch (common->err->msg_code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_ARITH_BAD_CODE:
            break;
        default:
            return;
    }
    if (errors->lostPixels[0] == '\0')
        (*common->err->format_message)(common, errors->lostPixels);
}

void OnJpegProgress(j_common_ptr common)
{
    auto* decoder = reinterpret_cast<j_decompress_ptr>(common);
    auto* job = reinterpret_cast<TJpegJob*>(decoder);  // the decoder is the job's first member
    if (decoder->input_scan_number > job->maxScans) {
        auto* errors = reinterpret_cast<TJpegErrors*>(common->err);
        std::snprintf(errors->error, sizeof errors->error, "more than %d scans", job->maxScans);
        std::longjmp(errors->jump, 1);
    }
}

// Creates the decoder, reads the markers up to the first scan and chooses the output colours.
// Allocates nothing in proportion to the picture. Returns false with the message in errors.error.
bool ReadJpegHeader(TJpegJob* job, const unsigned char* data, unsigned long size)
{
    j_decompress_ptr decoder = &job->decoder;
    decoder->err = jpeg_std_error(&job->errors.manager);
    job->errors.manager.error_exit = OnJpegError;
    job->errors.manager.emit_message = OnJpegMessage;
    if (setjmp(job->errors.jump))
        return false;

    jpeg_create_decompress(decoder);
    job->created = true;
    job->progress.progress_monitor = OnJpegProgress;
    decoder->progress = &job->progress;
    jpeg_mem_src(decoder, data, size);
    jpeg_read_header(decoder, TRUE);

    // A file of several scans (progressive, or sequential with its components apart) is decoded
    // into a buffer of every block's coefficients, 128 bytes a block, before any row comes out.
    std::uint64_t blocks = 0;
    for (int c = 0; c < decoder->num_components; ++c) {
        const jpeg_component_info& component = decoder->comp_info[c];
        const auto roundUp = [](std::uint64_t n, std::uint64_t step) { return (n + step - 1) / step * step; };
        blocks += roundUp(component.width_in_blocks, static_cast<std::uint64_t>(component.h_samp_factor)) *
                  roundUp(component.height_in_blocks, static_cast<std::uint64_t>(component.v_samp_factor));
    }
    job->coefficientBytes = jpeg_has_multiple_scans(decoder) ? blocks * sizeof(JBLOCK) : 0;
    job->maxScans = static_cast<int>(
        std::clamp<std::uint64_t>(kMaxJpegScanBlocks / std::max<std::uint64_t>(blocks, 1), 1, kMaxJpegScans));

    switch (decoder->jpeg_color_space) {
        case JCS_GRAYSCALE:
            decoder->out_color_space = JCS_GRAYSCALE;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            decoder->out_color_space = JCS_CMYK;
            job->cmyk = true;
            // Adobe's applications store CMYK inverted (0 is full ink) and say so with their marker.
            job->inverted = decoder->saw_Adobe_marker != 0;
            break;
        case JCS_YCbCr:
            // A colouring page saved as a colour JPEG carries no colour at all: every pixel it decodes
            // to has red, green and blue alike. Such a file is kept as grey, a third of the memory; the
            // first pixel with colour sends it back to RGB (RestartAsRgb). Only a file of one scan is
            // tried, where going back costs at most the rows already decoded; a progressive one would
            // decode all of its scans again. The trial decodes to RGB (with a spare fourth byte a
            // pixel) through the same conversion as the colour decode.
            if (!jpeg_has_multiple_scans(decoder)) {
                decoder->out_color_space = JCS_EXT_RGBX;
                job->greyTrial = true;
                break;
            }
            decoder->out_color_space = JCS_RGB;
            break;
        default:
            decoder->out_color_space = JCS_RGB;  // libjpeg refuses what it cannot turn into RGB
            break;
    }
    return true;
}

// Starts the decoding of the same bytes over again, this time to RGB. Returns false with the message
// in errors.error.
bool RestartAsRgb(TJpegJob* job, const unsigned char* data, unsigned long size)
{
    j_decompress_ptr decoder = &job->decoder;
    if (setjmp(job->errors.jump))
        return false;
    jpeg_abort_decompress(decoder);
    job->errors.lostPixels[0] = '\0';
    job->greyTrial = false;
    jpeg_mem_src(decoder, data, size);
    jpeg_read_header(decoder, TRUE);
    decoder->out_color_space = JCS_RGB;
    return true;
}

enum class TGreyTrial { Grey, Colour, Failed };

// Reads count rows into rows, in as many calls as the decoder takes (it makes one or two rows a call
// for most files); fewer only when decoding stopped. A whole strip at a time is what the turn of a
// quarter turn writes fastest.
JDIMENSION ReadRows(j_decompress_ptr decoder, JSAMPROW* rows, JDIMENSION count)
{
    JDIMENSION done = 0;
    while (done < count) {
        const JDIMENSION got = jpeg_read_scanlines(decoder, rows + done, count - done);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// Copies the red of one row of RGBX pixels into grey; non-zero when any pixel's green or blue
// differs from its red. Runs over every pixel, so it gets an AVX2 clone where the processor has it.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
std::uint32_t
TakeGrey(const JSAMPLE* rgbx, std::uint8_t* grey, JDIMENSION width)
{
    std::uint32_t colour = 0;
    for (JDIMENSION x = 0; x < width; ++x) {
        const JSAMPLE* pixel = rgbx + std::size_t{4} * x;
        grey[x] = pixel[0];
        colour |= std::uint32_t(pixel[0] ^ pixel[1]) | std::uint32_t(pixel[1] ^ pixel[2]);
    }
    return colour;
}

// Decodes a YCbCr file into the grey picture through upright, by way of strip (16 rows of width * 4
// samples), as long as every pixel is grey, so that the grey picture holds exactly what the colour
// decode would show. Stops at the first pixel with colour. Failed leaves the message in errors.error.
TGreyTrial ReadJpegGreyTrial(TJpegJob* job, TUprightRows* upright, JSAMPLE* strip)
{
    j_decompress_ptr decoder = &job->decoder;
    if (setjmp(job->errors.jump))
        return TGreyTrial::Failed;

    jpeg_start_decompress(decoder);
    if (decoder->output_width != decoder->image_width || decoder->output_height != decoder->image_height ||
        decoder->output_components != 4) {
        std::snprintf(job->errors.error, sizeof job->errors.error, "unexpected output layout");
        return TGreyTrial::Failed;
    }
    const std::size_t stripStride = std::size_t{4} * decoder->output_width;
    while (decoder->output_scanline < decoder->output_height) {
        const JDIMENSION top = decoder->output_scanline;
        JSAMPROW rows[16];
        JDIMENSION count = 0;
        for (; count < 16 && top + count < decoder->output_height; ++count)
            rows[count] = strip + std::size_t{count} * stripStride;
        const JDIMENSION got = ReadRows(decoder, rows, count);
        for (JDIMENSION r = 0; r < got; ++r)
            if (TakeGrey(rows[r], upright->Row(static_cast<int>(top + r)), decoder->output_width) != 0)
                return TGreyTrial::Colour;
        upright->RowsDecoded(static_cast<int>(top), static_cast<int>(got));
        if (got < count)
            break;
    }
    if (decoder->output_scanline < decoder->output_height) {
        std::snprintf(job->errors.error, sizeof job->errors.error, "decoding stopped at row %u of %u",
                      decoder->output_scanline, decoder->output_height);
        return TGreyTrial::Failed;
    }
    jpeg_finish_decompress(decoder);
    if (job->errors.lostPixels[0] != '\0') {
        std::memcpy(job->errors.error, job->errors.lostPixels, sizeof job->errors.error);
        return TGreyTrial::Failed;
    }
    return TGreyTrial::Grey;
}

// Turns one row of CMYK into RGB: red is what cyan and black leave of the light, and so on.
void CmykToRgb(const JSAMPLE* cmyk, std::uint8_t* rgb, JDIMENSION width, bool inverted)
{
    const unsigned flip = inverted ? 0u : 255u;
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned k = cmyk[3] ^ flip;  // light that black lets through, 0..255
        rgb[0] = static_cast<std::uint8_t>(((cmyk[0] ^ flip) * k + 127u) / 255u);
        rgb[1] = static_cast<std::uint8_t>(((cmyk[1] ^ flip) * k + 127u) / 255u);
        rgb[2] = static_cast<std::uint8_t>(((cmyk[2] ^ flip) * k + 127u) / 255u);
    }
}

// Decodes every row into the picture through upright. CMYK rows pass through cmykRow, four bytes a
// pixel, on their way to RGB.
bool ReadJpegPixels(TJpegJob* job, TUprightRows* upright, JSAMPLE* cmykRow)
{
    j_decompress_ptr decoder = &job->decoder;
    if (setjmp(job->errors.jump))
        return false;

    jpeg_start_decompress(decoder);
    const int components = decoder->out_color_space == JCS_GRAYSCALE ? 1 : job->cmyk ? 4 : 3;
    if (decoder->output_width != decoder->image_width || decoder->output_height != decoder->image_height ||
        decoder->output_components != components) {
        std::snprintf(job->errors.error, sizeof job->errors.error, "unexpected output layout");
        return false;
    }
    while (decoder->output_scanline < decoder->output_height) {
        const auto top = static_cast<int>(decoder->output_scanline);
        const JDIMENSION count = std::min<JDIMENSION>(TUprightRows::kStripRows, decoder->output_height - top);
        JDIMENSION got = 0;
        if (job->cmyk) {
            JSAMPROW rows[1] = {cmykRow};
            for (; got < count && jpeg_read_scanlines(decoder, rows, 1) == 1; ++got)
                CmykToRgb(cmykRow, upright->Row(top + static_cast<int>(got)), decoder->output_width, job->inverted);
        } else {
            JSAMPROW rows[TUprightRows::kStripRows];
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = upright->Row(top + static_cast<int>(i));
            got = ReadRows(decoder, rows, count);
        }
        upright->RowsDecoded(top, static_cast<int>(got));
        if (got < count)
            break;
    }
    if (decoder->output_scanline < decoder->output_height) {
        std::snprintf(job->errors.error, sizeof job->errors.error, "decoding stopped at row %u of %u",
                      decoder->output_scanline, decoder->output_height);
        return false;
    }
    jpeg_finish_decompress(decoder);
    if (job->errors.lostPixels[0] != '\0') {
        std::memcpy(job->errors.error, job->errors.lostPixels, sizeof job->errors.error);
        return false;
    }
    return true;
}

// Destroys libjpeg's structs on every path out of LoadFromBytes.
struct TJpegJobOwner {
    TJpegJob& job;
    ~TJpegJobOwner()
    {
        if (job.created)
            jpeg_destroy_decompress(&job.decoder);
    }
};

}  // namespace

void TJpegImage::LoadFromBytes(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF)
        throw EInvalidGraphic("JPEG: not a JPEG file: bad signature");

    TJpegJob job{};
    TJpegJobOwner owner{job};
    if (!ReadJpegHeader(&job, bytes.data(), static_cast<unsigned long>(bytes.size())))
        throw EInvalidGraphic(std::string("JPEG: cannot read the header: ") + job.errors.error);

    CheckPictureSize("JPEG", job.decoder.image_width, job.decoder.image_height);

    // The pixels come out turned as the EXIF says, so the picture is made at its upright size.
    const TOrientation orientation = JpegOrientation(bytes);
    const int width = static_cast<int>(job.decoder.image_width);
    const int height = static_cast<int>(job.decoder.image_height);
    const int uprightWidth = SwapsSides(orientation) ? height : width;
    const int uprightHeight = SwapsSides(orientation) ? width : height;
    // The largest the picture may come out as (a grey trial may turn to colour), its row buffers,
    // the turn's strip and the coefficients; libjpeg's own allocations are held to what is left, so
    // that a file that asks for more than was reckoned here fails rather than takes it.
    const bool greyOut = job.decoder.out_color_space == JCS_GRAYSCALE;
    const std::uint64_t pixelBytes =
        PictureBytes(static_cast<std::uint64_t>(uprightWidth), static_cast<std::uint64_t>(uprightHeight),
                     greyOut ? QImage::Format_Grayscale8 : QImage::Format_RGB888) +
        std::uint64_t{16} * 4 * job.decoder.image_width + TUprightRows::ExtraBytes(width, greyOut ? 1 : 3, orientation);
    CheckDecodeMemory("JPEG", job.decoder.image_width, job.decoder.image_height, pixelBytes + job.coefficientBytes);
    job.decoder.mem->max_memory_to_use = static_cast<long>(kMaxDecodeBytes - pixelBytes);
    if (job.greyTrial) {
        QImage grey = AllocatePicture("JPEG", uprightWidth, uprightHeight, QImage::Format_Grayscale8);
        std::vector<JSAMPLE> strip(std::size_t{16} * 4 * static_cast<std::size_t>(width));
        TUprightRows upright(grey.bits(), static_cast<std::size_t>(grey.bytesPerLine()), width, height, 1, orientation);
        switch (ReadJpegGreyTrial(&job, &upright, strip.data())) {
            case TGreyTrial::Grey:
                SetPixels(std::move(grey));
                return;
            case TGreyTrial::Failed:
                throw EInvalidGraphic(std::string("JPEG: cannot read the pixels: ") + job.errors.error);
            case TGreyTrial::Colour:
                break;
        }
        grey = QImage();  // gone before the colour picture takes its room
        if (!RestartAsRgb(&job, bytes.data(), static_cast<unsigned long>(bytes.size())))
            throw EInvalidGraphic(std::string("JPEG: cannot read the header: ") + job.errors.error);
    }
    const bool grey = job.decoder.out_color_space == JCS_GRAYSCALE;
    QImage image =
        AllocatePicture("JPEG", uprightWidth, uprightHeight, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    std::vector<JSAMPLE> cmykRow(job.cmyk ? std::size_t{4} * static_cast<std::size_t>(width) : 0);
    TUprightRows upright(image.bits(), static_cast<std::size_t>(image.bytesPerLine()), width, height, grey ? 1 : 3,
                         orientation);

    if (!ReadJpegPixels(&job, &upright, cmykRow.data()))
        throw EInvalidGraphic(std::string("JPEG: cannot read the pixels: ") + job.errors.error);

    SetPixels(std::move(image));
}
