/*
 * Reshapes decoded pixels before PNG encoding. Simplify first decides whether alpha must stay. It
 * then drops colour when every pixel is grey, or drops an opaque alpha, both through KeepChannels,
 * which repacks kept samples towards the front of the same buffer. MakeUpright copies each stored
 * pixel to its turned or mirrored place in a new buffer, swapping width and height when the
 * orientation does.
 */
#include "platform/convert/ConvertedPixels.h"

#include <algorithm>
#include <cstring>

namespace {

bool AlphaIsOpaque(const TConvertedPixels& pixels)
{
    const std::size_t sample = pixels.BytesPerSample();
    const std::size_t pixel = pixels.BytesPerPixel();
    // Alpha is the last sample of each pixel; at 16 bits both of its bytes must be 0xFF.
    const std::size_t alphaAt = pixel - sample;
    for (std::size_t at = alphaAt; at < pixels.Samples.size(); at += pixel)
        for (std::size_t b = 0; b < sample; ++b)
            if (pixels.Samples[at + b] != 0xFF)
                return false;
    return true;
}

bool EveryPixelGrey(const TConvertedPixels& pixels)
{
    const std::size_t sample = pixels.BytesPerSample();
    const std::size_t pixel = pixels.BytesPerPixel();
    for (std::size_t at = 0; at < pixels.Samples.size(); at += pixel) {
        const std::uint8_t* p = &pixels.Samples[at];
        // Compares the first sample with the second and the third, whole samples at a time, so it
        // is only called with three or more channels.
        if (std::memcmp(p, p + sample, sample) != 0 || std::memcmp(p, p + 2 * sample, sample) != 0)
            return false;
    }
    return true;
}

// Keeps the channels named by keep (indices into each pixel), in place.
void KeepChannels(TConvertedPixels& pixels, std::initializer_list<int> keep)
{
    const std::size_t sample = pixels.BytesPerSample();
    const std::size_t pixel = pixels.BytesPerPixel();
    std::size_t out = 0;
    // Kept indices ascend and each pixel only shrinks, so every write lands at or before bytes
    // already read. For RGBA kept as {0, 3}, pixel i is read from 4i and 4i+3 and written to 2i
    // and 2i+1.
    for (std::size_t at = 0; at < pixels.Samples.size(); at += pixel)
        for (const int channel : keep)
            for (std::size_t b = 0; b < sample; ++b)
                pixels.Samples[out++] = pixels.Samples[at + static_cast<std::size_t>(channel) * sample + b];
    pixels.Samples.resize(out);
    pixels.Samples.shrink_to_fit();
    pixels.Channels = static_cast<int>(keep.size());
}

}  // namespace

void Simplify(TConvertedPixels& pixels)
{
    // Decided before any channel goes, since both branches below depend on it.
    const bool keepAlpha = pixels.HasAlpha() && !AlphaIsOpaque(pixels);
    // An opaque grey RGBA picture becomes one grey channel; an opaque grey-and-alpha picture loses
    // only its alpha.
    if (pixels.Channels >= 3 && EveryPixelGrey(pixels)) {
        if (keepAlpha)
            KeepChannels(pixels, {0, 3});
        else
            KeepChannels(pixels, {0});
    } else if (pixels.HasAlpha() && !keepAlpha) {
        if (pixels.Channels == 4)
            KeepChannels(pixels, {0, 1, 2});
        else
            KeepChannels(pixels, {0});
    }
}

void MakeUpright(TConvertedPixels& pixels, TOrientation orientation)
{
    if (orientation == TOrientation::AsStored)
        return;
    const int w = pixels.Width;
    const int h = pixels.Height;
    const bool swaps = SwapsSides(orientation);
    const int uw = swaps ? h : w;
    const int uh = swaps ? w : h;
    const std::size_t pixel = pixels.BytesPerPixel();
    std::vector<std::uint8_t> upright(pixels.Samples.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Where stored pixel (x, y) stands in the upright picture.
            int ux = x;
            int uy = y;
            switch (orientation) {
                case TOrientation::AsStored:
                    break;
                case TOrientation::MirrorLeftRight:
                    ux = w - 1 - x;
                    break;
                case TOrientation::TurnHalf:
                    ux = w - 1 - x;
                    uy = h - 1 - y;
                    break;
                case TOrientation::MirrorTopBottom:
                    uy = h - 1 - y;
                    break;
                case TOrientation::Transpose:
                    ux = y;
                    uy = x;
                    break;
                // In a 3 x 2 picture, stored pixel (0, 0) goes to (1, 0) of the 2 x 3 upright one:
                // the top-left corner becomes the top-right.
                case TOrientation::TurnClockwise:
                    ux = h - 1 - y;
                    uy = x;
                    break;
                case TOrientation::Transverse:
                    ux = h - 1 - y;
                    uy = w - 1 - x;
                    break;
                case TOrientation::TurnAnticlockwise:
                    ux = y;
                    uy = w - 1 - x;
                    break;
            }
            std::memcpy(
                &upright[(static_cast<std::size_t>(uy) * static_cast<std::size_t>(uw) + static_cast<std::size_t>(ux)) *
                         pixel],
                &pixels.Samples[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                 static_cast<std::size_t>(x)) *
                                pixel],
                pixel);
        }
    }
    pixels.Samples = std::move(upright);
    pixels.Width = uw;
    pixels.Height = uh;
}
