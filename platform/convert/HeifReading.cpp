/*
 * Decodes the primary picture of a HEIF or AVIF file held in memory into interleaved RGB or RGBA
 * samples of 8 or 16 bits. ReadHeif holds each libheif object in a unique_ptr with THeifDelete, so
 * every throw releases what was taken; Check turns libheif errors into EInvalidGraphic, and
 * CheckSize applies the side and pixel bounds both before decoding and on the decoded picture.
 * PrepareHeifReading runs heif_init, ahead of confinement.
 */
#include "platform/convert/HeifReading.h"

#include "platform/base/Exceptions.h"
#include "platform/base/Limits.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// One deleter for four libheif object kinds, picked by overload on the pointer type.
struct THeifDelete {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(heif_image* image) const { heif_image_release(image); }
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

void Check(const heif_error& error, const char* what)
{
    if (error.code != heif_error_Ok)
        throw EInvalidGraphic(std::string("HEIF: ") + what + ": " + (error.message != nullptr ? error.message : ""));
}

void CheckSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        throw EInvalidGraphic("HEIF: the picture has no size");
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    // Both sides are widened to 64 bits before multiplying, so w * h cannot overflow; e.g. 50000 x
    // 50000 would overflow an int but is compared whole here.
    if (w > kMaxConvertedSide || h > kMaxConvertedSide || w * h > kMaxConvertedPixels)
        throw EInvalidGraphic("HEIF: the picture is too large: " + std::to_string(width) + " x " +
                              std::to_string(height) + " pixels");
}

bool IsSequenceBrand(std::span<const std::uint8_t> bytes)
{
    // The major brand follows the box size and "ftyp", at byte 8; the brands listed mark
    // sequences, so true means the file may hold more frames than the one decoded.
    if (bytes.size() < 12)
        return false;
    for (const char* brand : {"avis", "msf1", "hevc", "hevx"})
        if (std::memcmp(bytes.data() + 8, brand, 4) == 0)
            return true;
    return false;
}

// Samples of fewer than 16 bits, stored in 16, stretched to the whole 16-bit range as PNG wants.
void StretchTo16Bits(TConvertedPixels& pixels, int bits)
{
    // Only depths from 9 to 15 need stretching: 16 already fills the range.
    if (bits >= 16 || bits <= 8)
        return;
    for (std::size_t at = 0; at + 1 < pixels.Samples.size(); at += 2) {
        const auto value = static_cast<unsigned>(pixels.Samples[at] << 8 | pixels.Samples[at + 1]);
        // Samples are big-endian, high byte first. The value moves to the top and its high bits
        // repeat below it, so both ends map exactly; e.g. at 10 bits, 1023 becomes 65472 | 63 =
        // 65535, and 0 stays 0.
        const auto stretched = static_cast<unsigned>(value << (16 - bits) | value >> (2 * bits - 16));
        pixels.Samples[at] = static_cast<std::uint8_t>(stretched >> 8);
        pixels.Samples[at + 1] = static_cast<std::uint8_t>(stretched);
    }
}

}  // namespace

void PrepareHeifReading() { heif_init(nullptr); }

TConvertedPixels ReadHeif(std::span<const std::uint8_t> bytes, bool& firstFrameOnly)
{
    const std::unique_ptr<heif_context, THeifDelete> context(heif_context_alloc());
    if (!context)
        throw EInvalidGraphic("HEIF: out of memory");
    // libheif is given kMaxConvertedSide as its own image size limit, so it can refuse an
    // oversized picture before CheckSize sees it.
    heif_context_set_maximum_image_size_limit(context.get(), static_cast<int>(kMaxConvertedSide));
    // One thread: the picture's tiles are decoded one after another, within the converter's bounds.
    heif_context_set_max_decoding_threads(context.get(), 0);
    // Without a copy, libheif reads bytes in place, so they must stay valid until the context is
    // freed when this function returns.
    Check(heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr),
          "the file cannot be read");
    heif_image_handle* primary = nullptr;
    Check(heif_context_get_primary_image_handle(context.get(), &primary), "the file has no picture");
    const std::unique_ptr<heif_image_handle, THeifDelete> handle(primary);
    // Checked on the handle, before decoding, so an oversized picture is refused before its pixels
    // are allocated.
    CheckSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    // A luma depth above 8 selects the big-endian 16-bit interleaved layouts, which match PNG's
    // 16-bit sample order as they are.
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8;
    heif_chroma chroma = alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
    if (deep)
        chroma = alpha ? heif_chroma_interleaved_RRGGBBAA_BE : heif_chroma_interleaved_RRGGBB_BE;
    const std::unique_ptr<heif_decoding_options, THeifDelete> options(heif_decoding_options_alloc());
    // Transformations are applied so the picture comes upright, and HDR keeps its depth instead of
    // being reduced to 8 bits.
    options->ignore_transformations = 0;
    options->convert_hdr_to_8bit = 0;
    heif_image* decoded = nullptr;
    Check(heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, chroma, options.get()),
          "the picture cannot be decoded");
    const std::unique_ptr<heif_image, THeifDelete> image(decoded);

    TConvertedPixels pixels;
    pixels.Width = heif_image_get_width(image.get(), heif_channel_interleaved);
    pixels.Height = heif_image_get_height(image.get(), heif_channel_interleaved);
    // Checked again on the decoded size, which the transformations may have turned and which the
    // copy below trusts.
    CheckSize(pixels.Width, pixels.Height);
    pixels.Channels = alpha ? 4 : 3;
    pixels.BitDepth = deep ? 16 : 8;
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const std::size_t rowBytes = pixels.BytesPerRow();
    // The stride may exceed a row for alignment, so rows are copied one by one to drop the
    // padding; a stride shorter than a row would read past the plane.
    if (plane == nullptr || stride < 0 || static_cast<std::size_t>(stride) < rowBytes)
        throw EInvalidGraphic("HEIF: the decoded picture has no pixels");
    pixels.Samples.resize(rowBytes * static_cast<std::size_t>(pixels.Height));
    for (int y = 0; y < pixels.Height; ++y)
        std::memcpy(pixels.Samples.data() + static_cast<std::size_t>(y) * rowBytes,
                    plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride), rowBytes);
    if (deep)
        StretchTo16Bits(pixels, heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved));
    // Decided from the brand alone, not from what the decoder found in the file.
    firstFrameOnly = IsSequenceBrand(bytes);
    return pixels;
}
