/*
 * Reads WebP bytes into TConvertedPixels with libwebp. ReadWebp demuxes the container first to
 * learn the canvas size and format flags, and bounds them. It then decodes either an animation's
 * first frame through the animation decoder, or a still picture straight into the pixel buffer.
 * Finally it turns the pixels upright by the EXIF chunk, found through the same demuxer. The
 * demuxer and the animation decoder are held by unique_ptrs with deleters, so every throw releases
 * them.
 */
#include "platform/convert/WebpReading.h"

#include "platform/base/Exceptions.h"
#include "platform/base/Limits.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

struct TDemuxerDelete {
    void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};
struct TAnimDecoderDelete {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// Zero sides are refused first. Then each side is checked against kMaxConvertedSide, and the area
// against kMaxConvertedPixels. The area is computed in 64 bits so that two 32-bit sides cannot
// wrap.
void CheckSize(std::uint32_t width, std::uint32_t height)
{
    if (width == 0 || height == 0)
        throw EInvalidGraphic("WebP: the picture has no size");
    if (width > kMaxConvertedSide || height > kMaxConvertedSide || std::uint64_t{width} * height > kMaxConvertedPixels)
        throw EInvalidGraphic("WebP: the picture is too large: " + std::to_string(width) + " x " +
                              std::to_string(height) + " pixels");
}

// Decodes in RGBA on the calling thread. The canvas returned belongs to the decoder and goes with
// it at return, hence the copy into Samples.
TConvertedPixels FirstFrame(const WebPData& data, std::uint32_t width, std::uint32_t height)
{
    WebPAnimDecoderOptions options;
    if (WebPAnimDecoderOptionsInit(&options) == 0)
        throw EInvalidGraphic("WebP: the library does not match");
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const std::unique_ptr<WebPAnimDecoder, TAnimDecoderDelete> decoder(WebPAnimDecoderNew(&data, &options));
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!decoder || WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) == 0)
        throw EInvalidGraphic("WebP: the first frame of the animation cannot be decoded");
    TConvertedPixels pixels;
    pixels.Width = static_cast<int>(width);
    pixels.Height = static_cast<int>(height);
    pixels.Channels = 4;
    pixels.Samples.assign(canvas, canvas + pixels.BytesPerRow() * height);
    return pixels;
}

// The bitstream header is read and bounded again here, apart from the demuxer's canvas. It gives
// the size and whether alpha is present, which picks 4 or 3 channels. libwebp's output is pointed
// at Samples as external memory, so it decodes in place with the pixels' own stride.
TConvertedPixels Still(std::span<const std::uint8_t> bytes)
{
    WebPDecoderConfig config;
    if (WebPInitDecoderConfig(&config) == 0)
        throw EInvalidGraphic("WebP: the library does not match");
    if (WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK)
        throw EInvalidGraphic("WebP: the header cannot be read");
    CheckSize(static_cast<std::uint32_t>(config.input.width), static_cast<std::uint32_t>(config.input.height));
    TConvertedPixels pixels;
    pixels.Width = config.input.width;
    pixels.Height = config.input.height;
    pixels.Channels = config.input.has_alpha != 0 ? 4 : 3;
    pixels.Samples.resize(pixels.BytesPerRow() * static_cast<std::size_t>(pixels.Height));
    config.output.colorspace = pixels.Channels == 4 ? MODE_RGBA : MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.Samples.data();
    config.output.u.RGBA.stride = static_cast<int>(pixels.BytesPerRow());
    config.output.u.RGBA.size = pixels.Samples.size();
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    // With external memory this releases only what libwebp allocated itself; Samples stays. It
    // runs before the status check, so a failed decode also frees it.
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        throw EInvalidGraphic("WebP: the picture cannot be decoded (libwebp status " + std::to_string(status) + ")");
    return pixels;
}

// AsStored when the EXIF flag is unset or no first EXIF chunk exists. Otherwise the chunk goes to
// ExifOrientation.
TOrientation Orientation(const WebPDemuxer* demuxer, std::uint32_t flags)
{
    if ((flags & EXIF_FLAG) == 0)
        return TOrientation::AsStored;
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demuxer, "EXIF", 1, &chunk) == 0)
        return TOrientation::AsStored;
    std::span<const std::uint8_t> exif(chunk.chunk.bytes, chunk.chunk.size);
    // Some writers put the JPEG segment's "Exif\0\0" before the TIFF structure.
    if (exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0)
        exif = exif.subspan(6);
    const TOrientation orientation = ExifOrientation(exif);
    // Released only after ExifOrientation has read the chunk's bytes.
    WebPDemuxReleaseChunkIterator(&chunk);
    return orientation;
}

}  // namespace

TConvertedPixels ReadWebp(std::span<const std::uint8_t> bytes, bool& firstFrameOnly)
{
    const WebPData data{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPDemuxer, TDemuxerDelete> demuxer(WebPDemux(&data));
    if (!demuxer)
        throw EInvalidGraphic("WebP: not a WebP file that can be read");
    const std::uint32_t width = WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH);
    const std::uint32_t height = WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT);
    const std::uint32_t flags = WebPDemuxGetI(demuxer.get(), WEBP_FF_FORMAT_FLAGS);
    CheckSize(width, height);
    const bool animated = (flags & ANIMATION_FLAG) != 0;
    // Set before decoding, so a throw below leaves it set. A one-frame animation still goes
    // through FirstFrame but is not reported as cut.
    firstFrameOnly = animated && WebPDemuxGetI(demuxer.get(), WEBP_FF_FRAME_COUNT) > 1;
    TConvertedPixels pixels = animated ? FirstFrame(data, width, height) : Still(bytes);
    MakeUpright(pixels, Orientation(demuxer.get(), flags));
    return pixels;
}
