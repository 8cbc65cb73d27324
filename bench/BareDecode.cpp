/*
 * Decodes in-memory PNG, GIF or JPEG bytes by calling libpng, giflib or libjpeg directly, picking
 * the library by the file signature. Each path reads through a small source struct with a moving
 * offset, fills a malloc'd buffer that a unique_ptr with a free deleter then owns, and returns
 * size, bytes per pixel and a sparse checksum. The PNG and JPEG paths keep setjmp inside helpers
 * that hold only plain data, and their callers free what a helper allocated whether it succeeded
 * or not.
 */
#include "BareDecode.h"

#include <png.h>
#include <gif_lib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace {

// Releases with std::free, matching the std::malloc used for every pixel buffer here.
struct TFree {
    void operator()(void* p) const { std::free(p); }
};
using TBuffer = std::unique_ptr<std::uint8_t, TFree>;

// Adds every 4099th byte from the first; e.g. size 10000 sums bytes 0, 4099 and 8198.
std::uint64_t Sample(const std::uint8_t* pixels, std::size_t size)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < size; i += 4099)
        sum += pixels[i];
    return sum;
}

struct TPngSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset;
};

// libpng's read callback copies exactly length bytes or calls png_error, which jumps back to
// DecodePng's setjmp; offset never passes size, so the subtraction cannot wrap.
void ReadPng(png_structp png, png_bytep out, std::size_t length)
{
    auto* s = static_cast<TPngSource*>(png_get_io_ptr(png));
    if (length > s->size - s->offset)
        png_error(png, "short file");
    std::memcpy(out, s->data + s->offset, length);
    s->offset += length;
}

// Everything libpng may jump over is plain data owned by the caller.
bool DecodePng(TPngSource* source, TBareResult* result, std::uint8_t** pixels, png_bytep** rows)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Any libpng error from here on lands here; buffers already allocated stay in the caller's
    // pointers for it to free.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, source, ReadPng);
    png_read_info(png, info);
    const int colour = png_get_color_type(png, info);
    // 16-bit samples become 8-bit, so each channel is one byte.
    if (png_get_bit_depth(png, info) == 16)
        png_set_scale_16(png);
    // Palette indices of 1, 2 or 4 bits are unpacked to one byte each and stay indices, and
    // low-depth grey is widened to 8 bits.
    if (colour == PNG_COLOR_TYPE_PALETTE)
        png_set_packing(png);
    else if (colour == PNG_COLOR_TYPE_GRAY)
        png_set_expand_gray_1_2_4_to_8(png);
    // Must follow the transforms, so that rowbytes and channels describe the transformed rows.
    png_read_update_info(png, info);
    result->width = static_cast<int>(png_get_image_width(png, info));
    result->height = static_cast<int>(png_get_image_height(png, info));
    result->channels = png_get_channels(png, info);
    const std::size_t stride = png_get_rowbytes(png, info);
    *pixels = static_cast<std::uint8_t*>(std::malloc(stride * static_cast<std::size_t>(result->height)));
    *rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * static_cast<std::size_t>(result->height)));
    for (int y = 0; y < result->height; ++y)
        (*rows)[y] = *pixels + stride * static_cast<std::size_t>(y);
    png_read_image(png, *rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// The pixels are owned and rows freed before ok is tested, so a failed decode releases both too.
TBareResult BarePng(std::span<const std::uint8_t> bytes)
{
    TPngSource source{bytes.data(), bytes.size(), 0};
    TBareResult result;
    std::uint8_t* pixels = nullptr;
    png_bytep* rows = nullptr;
    const bool ok = DecodePng(&source, &result, &pixels, &rows);
    TBuffer owner(pixels);
    std::free(rows);
    if (!ok)
        throw std::runtime_error("libpng refused the file");
    result.sum = Sample(pixels, result.PixelBytes());
    return result;
}

struct TGifSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset;
};

// At the end of data it returns fewer bytes than asked instead of failing, leaving giflib to
// notice the short read.
int ReadGif(GifFileType* gif, GifByteType* out, int length)
{
    auto* s = static_cast<TGifSource*>(gif->UserData);
    const std::size_t n = std::min(static_cast<std::size_t>(length), s->size - s->offset);
    std::memcpy(out, s->data + s->offset, n);
    s->offset += n;
    return static_cast<int>(n);
}

TBareResult BareGif(std::span<const std::uint8_t> bytes)
{
    TGifSource source{bytes.data(), bytes.size(), 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadGif, &error);
    if (!gif)
        throw std::runtime_error("giflib refused the file");
    // Closes the GIF handle on every way out of this function, including each throw below.
    struct TClose {
        GifFileType* gif;
        ~TClose()
        {
            int e = 0;
            DGifCloseFile(gif, &e);
        }
    } close{gif};
    // Skips extension records, reading each chain of sub-blocks until block is null, up to the
    // first image descriptor; reaching the terminator first means there is no frame.
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR || type == TERMINATE_RECORD_TYPE)
            throw std::runtime_error("giflib: no frame");
        if (type == IMAGE_DESC_RECORD_TYPE)
            break;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
            throw std::runtime_error("giflib: bad extension");
        while (block)
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                throw std::runtime_error("giflib: bad extension");
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR)
        throw std::runtime_error("giflib: bad frame");
    // The buffer spans the logical screen at one index byte per pixel, and the frame's lines go in
    // at its Left and Top offset.
    TBareResult result{gif->SWidth, gif->SHeight, 1, 0};
    TBuffer pixels(static_cast<std::uint8_t*>(std::malloc(result.PixelBytes())));
    const GifImageDesc& frame = gif->Image;
    for (int y = 0; y < frame.Height; ++y)
        if (DGifGetLine(gif,
                        pixels.get() + std::size_t(frame.Top + y) * std::size_t(result.width) + std::size_t(frame.Left),
                        frame.Width) == GIF_ERROR)
            throw std::runtime_error("giflib: bad pixels");
    result.sum = Sample(pixels.get(), result.PixelBytes());
    return result;
}

// manager must stay first, so the err pointer libjpeg keeps can be cast back to the whole struct
// in JpegFail.
struct TJpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Takes the place of libjpeg's default error_exit, which ends the process, with a jump back to
// DecodeJpeg.
[[noreturn]] void JpegFail(j_common_ptr common) { std::longjmp(reinterpret_cast<TJpegErrors*>(common->err)->jump, 1); }

bool DecodeJpeg(jpeg_decompress_struct* d, TJpegErrors* errors, std::span<const std::uint8_t> bytes,
                TBareResult* result, std::uint8_t** pixels)
{
    d->err = jpeg_std_error(&errors->manager);
    errors->manager.error_exit = JpegFail;
    // Set before jpeg_create_decompress, so failures from creation onwards return false.
    if (setjmp(errors->jump))
        return false;
    jpeg_create_decompress(d);
    jpeg_mem_src(d, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(d, TRUE);
    // Greyscale stays one channel; any other colour space is converted to three-channel RGB.
    d->out_color_space = d->jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(d);
    result->width = static_cast<int>(d->output_width);
    result->height = static_cast<int>(d->output_height);
    result->channels = d->output_components;
    const std::size_t stride = std::size_t(result->width) * std::size_t(result->channels);
    *pixels = static_cast<std::uint8_t*>(std::malloc(result->PixelBytes()));
    // Passes up to 16 row pointers at a time; jpeg_read_scanlines may deliver fewer, and rereading
    // output_scanline resumes where it stopped.
    while (d->output_scanline < d->output_height) {
        JSAMPROW rows[16];
        JDIMENSION n = 0;
        for (; n < 16 && d->output_scanline + n < d->output_height; ++n)
            rows[n] = *pixels + stride * (d->output_scanline + n);
        jpeg_read_scanlines(d, rows, n);
    }
    jpeg_finish_decompress(d);
    return true;
}

TBareResult BareJpeg(std::span<const std::uint8_t> bytes)
{
    jpeg_decompress_struct d{};
    TJpegErrors errors{};
    TBareResult result;
    std::uint8_t* pixels = nullptr;
    const bool ok = DecodeJpeg(&d, &errors, bytes, &result, &pixels);
    TBuffer owner(pixels);
    // Runs whether or not decoding finished, after the jump has left DecodeJpeg.
    jpeg_destroy_decompress(&d);
    if (!ok)
        throw std::runtime_error("libjpeg refused the file");
    result.sum = Sample(pixels, result.PixelBytes());
    return result;
}

}  // namespace

// GIF needs six bytes but only the first four are compared; JPEG needs the start-of-image marker
// followed by another marker's first byte.
std::string SignatureFormat(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0)
        return "PNG";
    if (bytes.size() >= 6 && std::memcmp(bytes.data(), "GIF8", 4) == 0)
        return "GIF";
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return "JPEG";
    return "";
}

TBareResult BareDecode(std::span<const std::uint8_t> bytes)
{
    const std::string format = SignatureFormat(bytes);
    if (format == "PNG")
        return BarePng(bytes);
    if (format == "GIF")
        return BareGif(bytes);
    if (format == "JPEG")
        return BareJpeg(bytes);
    throw std::runtime_error("not a PNG, GIF or JPEG file");
}
