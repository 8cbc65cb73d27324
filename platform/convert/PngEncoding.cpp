/*
 * Encodes TConvertedPixels as PNG bytes in memory with libpng. EncodePng owns the output vector
 * and a TPngWrite that points at it. Encode sets libpng up with Append as its write callback and
 * Failed as its error callback. Failed records libpng's message and jumps back to Encode's setjmp,
 * so any libpng error becomes a false return. EncodePng then raises EInOutError with the recorded
 * reason, or "out of memory" when nothing was recorded.
 */
#include "platform/convert/PngEncoding.h"

#include "platform/base/Exceptions.h"

#include <png.h>

#include <cstring>
#include <string>

namespace {

// Both libpng callbacks reach this through their io and error pointers. Reason stays all zero
// unless Failed runs, which is how EncodePng tells a libpng error from a failed struct allocation.
struct TPngWrite {
    std::vector<std::uint8_t>* Out = nullptr;
    char Reason[200] = {};
};

// Each chunk libpng produces is appended in order, so the vector is the whole file and Flush has
// nothing to do.
void Append(png_structp png, png_bytep data, png_size_t length)
{
    auto* write = static_cast<TPngWrite*>(png_get_io_ptr(png));
    write->Out->insert(write->Out->end(), data, data + length);
}

void Flush(png_structp) {}

[[noreturn]] void Failed(png_structp png, png_const_charp message)
{
    auto* write = static_cast<TPngWrite*>(png_get_error_ptr(png));
    // Copying at most 199 bytes leaves the zero-initialised last byte alone, so Reason stays
    // terminated even when the message is cut.
    std::strncpy(write->Reason, message, sizeof write->Reason - 1);
    png_longjmp(png, 1);
}

void Warned(png_structp, png_const_charp) {}

// One to four channels give grey, grey with alpha, RGB and RGBA; any other count falls to RGBA.
int ColourType(int channels)
{
    switch (channels) {
        case 1:
            return PNG_COLOR_TYPE_GRAY;
        case 2:
            return PNG_COLOR_TYPE_GRAY_ALPHA;
        case 3:
            return PNG_COLOR_TYPE_RGB;
        default:
            return PNG_COLOR_TYPE_RGB_ALPHA;
    }
}

// The setjmp frame holds no C++ object: libpng's longjmp passes over it on any error.
bool Encode(const TConvertedPixels& pixels, TPngWrite& write)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &write, Failed, Warned);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &write, Append, Flush);
    // Level 3 writes line art within a few per cent of level 9 at a fraction of its time; the sub and
    // up filters suit flat colour and straight lines.
    png_set_compression_level(png, 3);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.Width), static_cast<png_uint_32>(pixels.Height),
                 pixels.BitDepth, ColourType(pixels.Channels), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // Row y starts y * stride bytes into Samples.
    const std::size_t stride = pixels.BytesPerRow();
    for (int y = 0; y < pixels.Height; ++y)
        png_write_row(png, pixels.Samples.data() + static_cast<std::size_t>(y) * stride);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const TConvertedPixels& pixels)
{
    std::vector<std::uint8_t> out;
    // A guess of one eighth of the raw samples plus 1024 bytes: 8,000,000 bytes of samples reserve
    // 1,001,024. The vector still grows past it.
    out.reserve(pixels.Samples.size() / 8 + 1024);
    TPngWrite write;
    write.Out = &out;
    if (!Encode(pixels, write))
        throw EInOutError(std::string("cannot write the PNG: ") +
                          (write.Reason[0] != 0 ? write.Reason : "out of memory"));
    return out;
}
