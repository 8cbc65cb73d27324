/*
 * Encodes a one-frame GIF into a byte vector through giflib's callback output. EncodeGif checks
 * the size and palette, builds a power-of-two colour map and opens a writer whose callback appends
 * to the vector. It then writes the screen descriptor, an optional graphics control extension for
 * transparency, the image descriptor and each row, in that order. GifWriter and ColourMap own the
 * giflib objects, so they are released if any step throws, and the vector holds the whole file
 * only after the writer is closed.
 */
#include "data/GifEncoder.h"

#include <gif_lib.h>

#include <stdexcept>
#include <string>

namespace {

int AppendToVector(GifFileType* gif, const GifByteType* bytes, int count)
{
    // UserData is the vector given to EGifOpen; returning count tells giflib that every byte was
    // taken.
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

[[noreturn]] void Fail(const char* step, int error)
{
    // A null reason falls back to generic text, so the message can always be built.
    const char* reason = GifErrorString(error);
    throw std::runtime_error(std::string("GIF encoder: ") + step + ": " + (reason ? reason : "unknown error"));
}

// Closes the encoder on every path; giflib frees the GifFileType itself in EGifCloseFile.
class GifWriter {
public:
    explicit GifWriter(std::vector<std::uint8_t>& out)
    {
        int error = 0;
        // If EGifOpen fails, gif_ stays null and the destructor has nothing to close.
        gif_ = EGifOpen(&out, AppendToVector, &error);
        if (!gif_)
            Fail("cannot start", error);
    }
    ~GifWriter()
    {
        if (gif_) {
            int error = 0;
            // Errors are dropped here because a destructor must not throw; on the success path
            // Close reports them instead.
            EGifCloseFile(gif_, &error);
        }
    }
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    GifFileType* get() const { return gif_; }
    void Check(int result, const char* step) const
    {
        if (result != GIF_OK)
            Fail(step, gif_->Error);
    }
    void Close()
    {
        int error = 0;
        // gif_ is cleared before closing, so the destructor does not close the same handle again,
        // even when Close throws.
        GifFileType* gif = gif_;
        gif_ = nullptr;
        if (EGifCloseFile(gif, &error) != GIF_OK)
            Fail("cannot finish", error);
    }

private:
    GifFileType* gif_ = nullptr;
};

class ColourMap {
public:
    explicit ColourMap(std::span<const GifColour> palette)
    {
        // GIF colour tables need a power of two with at least 2 entries: 32 colours give 32, 33
        // give 64 and 1 gives 2, and the unused entries are black.
        int size = 2;
        while (size < static_cast<int>(palette.size()))
            size *= 2;
        std::vector<GifColorType> colours(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
        for (std::size_t i = 0; i < palette.size(); ++i)
            colours[i] = GifColorType{palette[i].red, palette[i].green, palette[i].blue};
        map_ = GifMakeMapObject(size, colours.data());
        if (!map_)
            throw std::runtime_error("GIF encoder: cannot make the colour map");
    }
    ~ColourMap() { GifFreeMapObject(map_); }
    ColourMap(const ColourMap&) = delete;
    ColourMap& operator=(const ColourMap&) = delete;

    ColorMapObject* get() const { return map_; }
    int BitsPerPixel() const { return map_->BitsPerPixel; }

private:
    ColorMapObject* map_ = nullptr;
};

}  // namespace

std::vector<std::uint8_t> EncodeGif(int width, int height, std::span<const std::uint8_t> indices,
                                    std::span<const GifColour> palette, int transparentIndex)
{
    if (width <= 0 || height <= 0 ||
        indices.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw std::invalid_argument("GIF encoder: pixel count does not match the size");
    if (palette.empty() || palette.size() > 256)
        throw std::invalid_argument("GIF encoder: palette must hold 1 to 256 colours");

    std::vector<std::uint8_t> out;
    const ColourMap colourMap(palette);
    GifWriter writer(out);
    // Passing true selects GIF89a, which the graphics control extension needs; without
    // transparency the file stays GIF87a.
    EGifSetGifVersion(writer.get(), transparentIndex >= 0);
    // The colour map is global, so the image descriptor below passes no local map; the background
    // colour is index 0.
    writer.Check(EGifPutScreenDesc(writer.get(), width, height, colourMap.BitsPerPixel(), 0, colourMap.get()),
                 "cannot write the screen descriptor");
    if (transparentIndex >= 0) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        control.UserInputFlag = false;
        control.DelayTime = 0;
        control.TransparentColor = transparentIndex;
        GifByteType extension[4];
        // The array holds the 4-byte extension body, and EGifGCBToExtension returns how many bytes
        // it filled.
        const std::size_t length = EGifGCBToExtension(&control, extension);
        writer.Check(EGifPutExtension(writer.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension),
                     "cannot write the transparency");
    }
    // Passing false writes the rows top to bottom rather than interlaced.
    writer.Check(EGifPutImageDesc(writer.get(), 0, 0, width, height, false, nullptr),
                 "cannot write the image descriptor");
    // Each row is copied into its own buffer because EGifPutLine takes a non-const pointer, while
    // indices is read-only.
    std::vector<GifPixelType> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        const auto start = indices.begin() + static_cast<std::ptrdiff_t>(y) * width;
        std::copy(start, start + width, row.begin());
        writer.Check(EGifPutLine(writer.get(), row.data(), width), "cannot write a row");
    }
    // Close writes the trailer through AppendToVector, so out is complete only after it returns.
    writer.Close();
    return out;
}
