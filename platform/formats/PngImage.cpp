// PNG reader on libpng. libpng reports errors by longjmp, so every call that may fail runs inside a
// plain C-style function below that holds only raw pointers and POD, keeps its setjmp to itself and
// hands back the library's message in a buffer; the exception is thrown only once back in C++.
#include "platform/formats/PngImage.h"

#include "platform/base/Exceptions.h"
#include "platform/formats/Orientation.h"
#include "platform/formats/PictureLimits.h"
#include "platform/formats/UprightRows.h"

#include <QImage>
#include <QList>
#include <QtEndian>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// How the decoded rows are laid out: the file's own layout where Qt has one.
enum class TPngLayout {
    Grey,       // grey without transparency, one byte a pixel
    GreyKeyed,  // grey up to 8 bits with a tRNS grey value: indexed through a grey ramp
    Palette,    // palette at any bit depth, one index a byte
    Rgb,        // three bytes R, G, B
    Argb,       // four bytes in QImage::Format_ARGB32's memory order
};

struct TPngColour {
    std::uint8_t red, green, blue, alpha;
};

// Everything the C-style steps share. POD only: it lives in the C++ frame that calls them.
struct TPngJob {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset;  // next byte libpng reads
    png_structp png;
    png_infop info;

    // Filled by ReadPngHeader.
    png_uint_32 width;
    png_uint_32 height;
    TPngLayout layout;
    int channels;     // bytes a pixel that layout takes
    int colourCount;  // entries used in colours for the indexed layouts
    TPngColour colours[256];

    bool interlaced;
    png_bytep exif;  // the eXIf chunk's data before the first IDAT, held by libpng; nullptr when none
    png_uint_32 exifSize;

    // Set by ReadPngPixels and ReadPngTurned.
    bool readingRows;      // the header is read and the rows are being decoded
    bool imageComplete;    // every row is decoded: libpng was stopped at its next read
    std::size_t imageEnd;  // the offset libpng had reached when it was stopped
    // The rows libpng was decoding when it was stopped, to be put in place yet: pendingCount stored
    // rows from pendingFirst on, or one row of the interlace pass pendingPass (pendingPassRow).
    int pendingFirst;
    int pendingCount;
    int pendingPass;  // -1 when none
    png_uint_32 pendingPassRow;

    char error[256];  // the library's message when a step fails
};

// Whether libpng has decoded the last row of the last pass.
bool PastLastRow(png_structp png, const TPngJob* job)
{
    if (job->interlaced)
        return png_get_current_pass_number(png) >= 7;
    return png_get_current_row_number(png) >= job->height;
}

void ReadFromMemory(png_structp png, png_bytep out, std::size_t length)
{
    auto* job = static_cast<TPngJob*>(png_get_io_ptr(png));
    // Once the last row is out, libpng would inflate whatever compressed data follows it only to
    // throw it away: gigabytes of zeros cost a few megabytes of file. The read stops here instead.
    if (job->readingRows && PastLastRow(png, job)) {
        job->imageComplete = true;
        job->imageEnd = job->offset;
        png_error(png, "image complete");
    }
    if (length > job->size - job->offset)
        png_error(png, "unexpected end of file");
    std::memcpy(out, job->data + job->offset, length);
    job->offset += length;
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp message)
{
    auto* job = static_cast<TPngJob*>(png_get_error_ptr(png));
    std::snprintf(job->error, sizeof job->error, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

// Warnings (an ancillary chunk with a bad CRC, an odd iCCP profile) leave the pixels intact.
void OnPngWarning(png_structp, png_const_charp) {}

bool CreatePngReader(TPngJob* job)
{
    job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, OnPngError, OnPngWarning);
    if (!job->png)
        return false;
    job->info = png_create_info_struct(job->png);
    return job->info != nullptr;
}

// Reads the chunks up to the first IDAT and chooses the layout with its transformations.
// Allocates nothing in proportion to the picture. Returns false with job->error set on failure.
bool ReadPngHeader(TPngJob* job)
{
    png_structp png = job->png;
    png_infop info = job->info;
    if (setjmp(png_jmpbuf(png)))
        return false;

    png_set_read_fn(png, job, ReadFromMemory);
    // A palette index beyond the palette and similar slips are reported, not fatal.
    png_set_benign_errors(png, 1);
    // Only IHDR, PLTE, tRNS, IDAT and IEND make the picture; every other chunk is skipped unread.
    // libpng only warns about a chunk longer than its limit and would then allocate for it, so a
    // tiny file declaring a gigabyte of text must not reach the text handlers at all.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // Except eXIf, for the way the picture stands: libpng's own handler reads it, CRC checked.
    static const png_byte kExif[] = "eXIf";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kExif, 1);
    png_set_chunk_malloc_max(png, 8u << 20);
    png_set_chunk_cache_max(png, 1000);
    // Every IDAT chunk's CRC already guards the compressed bytes; zlib's second checksum over the
    // inflated pixels would cost a pass over all of them for nothing more.
#ifdef PNG_IGNORE_ADLER32
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    // The width and height limits stay at libpng's generous defaults, so that the common size check
    // below is what reports a picture too large.
    png_read_info(png, info);

    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &job->width, &job->height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    job->interlaced = interlace != PNG_INTERLACE_NONE;
    if (png_get_eXIf_1(png, info, &job->exifSize, &job->exif) == 0) {
        job->exif = nullptr;
        job->exifSize = 0;
    }

    png_bytep transparentAlpha = nullptr;
    int transparentCount = 0;
    png_color_16p transparentColour = nullptr;
    const bool hasTransparency = png_get_tRNS(png, info, &transparentAlpha, &transparentCount, &transparentColour) != 0;

    if (bitDepth == 16)
        png_set_scale_16(png);  // rounds, rather than dropping the low byte

    job->colourCount = 0;
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        job->layout = TPngLayout::Palette;
        png_set_packing(png);
        png_colorp palette = nullptr;
        int paletteCount = 0;
        png_get_PLTE(png, info, &palette, &paletteCount);
        // Indices past the palette read as opaque black, as libpng itself expands them.
        job->colourCount = 256;
        for (int i = 0; i < 256; ++i) {
            TPngColour& c = job->colours[i];
            c = {0, 0, 0, 255};
            if (i < paletteCount)
                c = {palette[i].red, palette[i].green, palette[i].blue, 255};
            if (hasTransparency && transparentAlpha && i < transparentCount)
                c.alpha = transparentAlpha[i];
        }
    } else if (colourType == PNG_COLOR_TYPE_GRAY && !(hasTransparency && bitDepth == 16)) {
        if (bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        job->layout = TPngLayout::Grey;
        if (hasTransparency && transparentColour) {
            // One grey value is transparent: a grey ramp with that entry clear keeps one byte a pixel.
            job->layout = TPngLayout::GreyKeyed;
            job->colourCount = 256;
            for (int i = 0; i < 256; ++i) {
                const auto v = static_cast<std::uint8_t>(i);
                job->colours[i] = {v, v, v, 255};
            }
            const unsigned maxValue = (1u << bitDepth) - 1u;
            if (transparentColour->gray <= maxValue)
                job->colours[transparentColour->gray * 255u / maxValue].alpha = 0;
        }
    } else if (colourType == PNG_COLOR_TYPE_RGB && !hasTransparency) {
        job->layout = TPngLayout::Rgb;
    } else {
        // Alpha channel, or a transparent colour key at 16 bits or in RGB: four bytes a pixel.
        job->layout = TPngLayout::Argb;
        if (hasTransparency)
            png_set_tRNS_to_alpha(png);
        if (bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        if (!(colourType & PNG_COLOR_MASK_COLOR))
            png_set_gray_to_rgb(png);
        if (!(colourType & PNG_COLOR_MASK_ALPHA) && !hasTransparency)
            png_set_filler(png, 0xff, PNG_FILLER_AFTER);
        // Format_ARGB32 is one 32-bit word 0xAARRGGBB: B, G, R, A in memory on little-endian machines.
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
            png_set_bgr(png);
        else
            png_set_swap_alpha(png);
    }
    job->channels = job->layout == TPngLayout::Rgb ? 3 : job->layout == TPngLayout::Argb ? 4 : 1;
    return true;
}

std::uint32_t BigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Walks the chunks from the signature to IEND without reading what they hold, so that a file cut
// short after its image data is still noticed. The chunk libpng was reading when the image was
// complete has its CRC checked, as libpng would have checked it; the chunks after it are not read.
bool CheckPngEnd(TPngJob* job)
{
    std::size_t at = 8;
    for (;;) {
        if (job->size - at < 12) {
            std::snprintf(job->error, sizeof job->error, "unexpected end of file");
            return false;
        }
        const std::uint32_t length = BigEndian32(job->data + at);
        if (length > job->size - at - 12) {
            std::snprintf(job->error, sizeof job->error, "unexpected end of file");
            return false;
        }
        const std::uint8_t* type = job->data + at + 4;
        const std::size_t end = at + 12 + length;
        if (at < job->imageEnd && job->imageEnd <= end) {
            const auto crc = static_cast<std::uint32_t>(crc32(0, type, length + 4));
            if (crc != BigEndian32(job->data + end - 4)) {
                std::snprintf(job->error, sizeof job->error, "%.4s: CRC error", reinterpret_cast<const char*>(type));
                return false;
            }
        }
        if (std::memcmp(type, "IEND", 4) == 0)
            return true;
        at = end;
    }
}

// Decodes every row (all passes when interlaced) into rows, then makes sure that the file goes on to
// IEND. rowBytes is the room each row has.
bool ReadPngPixels(TPngJob* job, png_bytepp rows, std::size_t rowBytes)
{
    png_structp png = job->png;
    png_infop info = job->info;
    if (setjmp(png_jmpbuf(png)))
        return job->imageComplete && CheckPngEnd(job);

    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != job->channels ||
        png_get_rowbytes(png, info) > rowBytes)
        png_error(png, "decoded rows do not have the layout chosen for them");
    job->readingRows = true;
    png_read_image(png, rows);
    // libpng reads at least the CRC of the chunk the image ends in after the last row, and is stopped
    // there; should it ever not, the file is checked from where it stands.
    job->imageEnd = job->offset;
    return CheckPngEnd(job);
}

// Puts the rows libpng had decoded when it was stopped at the end of the image in their places.
void PutPendingRows(TPngJob* job, TUprightRows* upright, png_const_bytep passRow)
{
    if (job->pendingCount > 0)
        upright->RowsDecoded(job->pendingFirst, job->pendingCount);
    if (job->pendingPass >= 0) {
        const int pass = job->pendingPass;
        upright->PutSpaced(passRow, static_cast<int>(PNG_PASS_COLS(job->width, pass)),
                           static_cast<int>(PNG_ROW_FROM_PASS_ROW(job->pendingPassRow, pass)),
                           static_cast<int>(PNG_PASS_START_COL(pass)), static_cast<int>(PNG_PASS_COL_OFFSET(pass)));
    }
    job->pendingCount = 0;
    job->pendingPass = -1;
}

// Decodes every row of a picture that is to be turned, through upright, then makes sure that the file
// goes on to IEND. Rows of one pass follow each other in strips; an interlaced file is read pass by
// pass as libpng stores it, without its interlace handling (which needs the whole picture in the
// stored layout), each pass's row of spaced pixels going through passRow (rowBytes long) into place.
bool ReadPngTurned(TPngJob* job, TUprightRows* upright, png_bytep passRow, std::size_t rowBytes)
{
    png_structp png = job->png;
    png_infop info = job->info;
    job->pendingPass = -1;
    if (setjmp(png_jmpbuf(png))) {
        if (!job->imageComplete)
            return false;
        PutPendingRows(job, upright, passRow);
        return CheckPngEnd(job);
    }

    png_read_update_info(png, info);
    if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != job->channels ||
        png_get_rowbytes(png, info) > rowBytes)
        png_error(png, "decoded rows do not have the layout chosen for them");
    job->readingRows = true;
    const auto height = static_cast<int>(job->height);
    if (!job->interlaced) {
        png_bytep rows[TUprightRows::kStripRows];
        for (int first = 0; first < height; first += TUprightRows::kStripRows) {
            const int count = std::min(TUprightRows::kStripRows, height - first);
            for (int i = 0; i < count; ++i)
                rows[i] = upright->Row(first + i);
            job->pendingFirst = first;
            job->pendingCount = count;
            png_read_rows(png, rows, nullptr, static_cast<png_uint_32>(count));
            job->pendingCount = 0;
            upright->RowsDecoded(first, count);
        }
    } else {
        for (int pass = 0; pass < 7; ++pass) {
            const png_uint_32 columns = PNG_PASS_COLS(job->width, pass);
            const png_uint_32 passRows = PNG_PASS_ROWS(job->height, pass);
            if (columns == 0 || passRows == 0)
                continue;  // libpng skips an empty pass too
            for (png_uint_32 row = 0; row < passRows; ++row) {
                job->pendingPass = pass;
                job->pendingPassRow = row;
                png_read_row(png, passRow, nullptr);
                PutPendingRows(job, upright, passRow);
            }
        }
    }
    job->imageEnd = job->offset;
    return CheckPngEnd(job);
}

// Destroys libpng's structs on every path out of LoadFromBytes.
struct TPngJobOwner {
    TPngJob& job;
    ~TPngJobOwner()
    {
        if (job.png)
            png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
    }
};

QImage::Format QtFormat(TPngLayout layout)
{
    switch (layout) {
        case TPngLayout::Grey:
            return QImage::Format_Grayscale8;
        case TPngLayout::GreyKeyed:
        case TPngLayout::Palette:
            return QImage::Format_Indexed8;
        case TPngLayout::Rgb:
            return QImage::Format_RGB888;
        case TPngLayout::Argb:
            return QImage::Format_ARGB32;
    }
    return QImage::Format_Invalid;
}

}  // namespace

void TPngImage::LoadFromBytes(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
        throw EInvalidGraphic("PNG: not a PNG file: bad signature");

    TPngJob job{};
    job.data = bytes.data();
    job.size = bytes.size();
    TPngJobOwner owner{job};

    if (!CreatePngReader(&job))
        throw EInvalidGraphic("PNG: cannot start the reader: out of memory");
    if (!ReadPngHeader(&job))
        throw EInvalidGraphic(std::string("PNG: cannot read the header: ") + job.error);

    CheckPictureSize("PNG", job.width, job.height);
    const TOrientation orientation =
        job.exif != nullptr ? ExifOrientation({job.exif, job.exifSize}) : TOrientation::AsStored;
    const int width = static_cast<int>(job.width);
    const int height = static_cast<int>(job.height);
    const int uprightWidth = SwapsSides(orientation) ? height : width;
    const int uprightHeight = SwapsSides(orientation) ? width : height;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(job.channels);
    // libpng's own row buffers are a few rows at most; the pixels and the row pointers, or the turn's
    // strip and a row of one pass, are the rest.
    const std::uint64_t besides = orientation == TOrientation::AsStored
                                      ? job.height * sizeof(png_bytep)
                                      : TUprightRows::ExtraBytes(width, job.channels, orientation) + rowBytes;
    CheckDecodeMemory("PNG", job.width, job.height,
                      PictureBytes(static_cast<std::uint64_t>(uprightWidth), static_cast<std::uint64_t>(uprightHeight),
                                   QtFormat(job.layout)) +
                          besides);

    QImage image = AllocatePicture("PNG", uprightWidth, uprightHeight, QtFormat(job.layout));
    if (job.colourCount > 0) {
        QList<QRgb> table(job.colourCount);
        for (int i = 0; i < job.colourCount; ++i) {
            const TPngColour& c = job.colours[i];
            table[i] = qRgba(c.red, c.green, c.blue, c.alpha);
        }
        image.setColorTable(table);
    }

    if (orientation != TOrientation::AsStored) {
        TUprightRows upright(image.bits(), static_cast<std::size_t>(image.bytesPerLine()), width, height, job.channels,
                             orientation);
        std::vector<png_byte> passRow(rowBytes);
        if (!ReadPngTurned(&job, &upright, passRow.data(), rowBytes))
            throw EInvalidGraphic(std::string("PNG: cannot read the pixels: ") + job.error);
        SetPixels(std::move(image));
        return;
    }

    // libpng writes straight into the picture's rows, each at its own stride.
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<std::size_t>(y)] = image.scanLine(y);
    if (!ReadPngPixels(&job, rows.data(), static_cast<std::size_t>(image.bytesPerLine())))
        throw EInvalidGraphic(std::string("PNG: cannot read the pixels: ") + job.error);

    SetPixels(std::move(image));
}
