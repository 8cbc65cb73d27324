/*
 * Encodes an 8-bit grey or palette image into an in-memory PNG with libpng. EncodePng checks that
 * the buffer fits the size, builds one row pointer per row and the grey palette entries, then
 * WritePng drives libpng. libpng's write callback appends to the byte vector held in Output.
 * libpng errors come through RememberError, which copies the message into Output and jumps back to
 * the setjmp in WritePng; EncodePng then throws it as std::runtime_error.
 */
#include "data/PngEncoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// error starts zeroed and strncpy copies at most 199 characters into it, so the message stays
// null-terminated.
struct Output {
    std::vector<std::uint8_t>* bytes;
    char error[200];
};

void AppendToOutput(png_structp png, png_bytep data, png_size_t length)
{
    auto* output = static_cast<Output*>(png_get_io_ptr(png));
    output->bytes->insert(output->bytes->end(), data, data + length);
}

void FlushNothing(png_structp) {}

void RememberError(png_structp png, png_const_charp message)
{
    auto* output = static_cast<Output*>(png_get_error_ptr(png));
    std::strncpy(output->error, message, sizeof output->error - 1);
    // Does not return: control resumes at the setjmp in WritePng with a nonzero value.
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Everything libpng may jump over is plain data prepared by the caller; returns false on error.
bool WritePng(Output* output, int width, int height, int pixelsPerMetre, const png_color* colours, int colourCount,
              const png_bytep* rowPointers)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, output, RememberError, IgnoreWarning);
    if (!png) {
        std::strcpy(output->error, "cannot create the writer");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::strcpy(output->error, "cannot create the header");
        return false;
    }
    // Set only after both structs exist, so this error path can destroy them both; any libpng
    // error raised later lands here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, output, AppendToOutput, FlushNothing);
    // Level 9 is zlib's strongest compression: smallest files, slowest writing.
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 colours ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colours)
        png_set_PLTE(png, info, colours, colourCount);
    png_set_pHYs(png, info, static_cast<png_uint_32>(pixelsPerMetre), static_cast<png_uint_32>(pixelsPerMetre),
                 PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // The const_cast is needed only because libpng's prototype takes non-const row pointers.
    png_write_image(png, const_cast<png_bytepp>(rowPointers));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(int width, int height, std::span<const std::uint8_t> rows, int pixelsPerMetre,
                                    const PngGreyPalette* palette)
{
    const auto rowBytes = static_cast<std::size_t>(width);
    // Example: a 3x2 page needs exactly 6 bytes; a 5- or 7-byte span throws before libpng is
    // touched.
    if (width <= 0 || height <= 0 || rows.size() != rowBytes * static_cast<std::size_t>(height))
        throw std::invalid_argument("PNG encoder: pixel count does not match the size");

    std::vector<png_bytep> rowPointers(static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < rowPointers.size(); ++y)
        rowPointers[y] = const_cast<png_bytep>(rows.data() + y * rowBytes);

    std::vector<png_color> colours;
    if (palette) {
        // 8-bit palette indices can address at most 256 entries, and an empty palette cannot be
        // written.
        if (palette->levels.empty() || palette->levels.size() > 256)
            throw std::invalid_argument("PNG encoder: palette must hold 1 to 256 colours");
        for (const std::uint8_t level : palette->levels)
            colours.push_back(png_color{level, level, level});
    }

    std::vector<std::uint8_t> bytes;
    Output output{&bytes, {}};
    if (!WritePng(&output, width, height, pixelsPerMetre, palette ? colours.data() : nullptr,
                  static_cast<int>(colours.size()), rowPointers.data()))
        throw std::runtime_error(std::string("PNG encoder: ") + output.error);
    return bytes;
}
