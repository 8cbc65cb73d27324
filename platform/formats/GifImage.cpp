// GIF reader on giflib, record by record: the first frame is the picture, drawn where it sits on the
// logical screen. Later frames are not read, so a long animation costs no more than its first frame.
// giflib reports errors by return codes, so no longjmp is involved here.
#include "platform/formats/GifImage.h"

#include "platform/base/Exceptions.h"
#include "platform/formats/PictureLimits.h"

#include <QImage>
#include <QList>

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

struct TGifSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset;  // next byte giflib reads
};

// Hands giflib up to length bytes; fewer at the end of the file, which giflib takes as an error.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int length)
{
    auto* source = static_cast<TGifSource*>(gif->UserData);
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(length, 0)), source->size - source->offset);
    std::memcpy(out, source->data + source->offset, count);
    source->offset += count;
    return static_cast<int>(count);
}

std::string Reason(int error)
{
    const char* text = GifErrorString(error);
    return text ? text : "error " + std::to_string(error);
}

[[noreturn]] void Fail(const char* what, int error)
{
    throw EInvalidGraphic(std::string("GIF: ") + what + ": " + Reason(error));
}

// Closes giflib's decoder on every path out of LoadFromBytes.
struct TGifCloser {
    GifFileType* gif;
    ~TGifCloser()
    {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};

// Reads records up to the first frame's descriptor, keeping the Graphics Control Extension that
// belongs to it (the last one before it). Leaves gif->Image describing that frame.
GraphicsControlBlock ReadToFirstFrame(GifFileType* gif)
{
    GraphicsControlBlock control{};  // no disposal, no delay
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            Fail("cannot read the file", gif->Error);
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR)
                Fail("cannot read the frame", gif->Error);
            return control;
        }
        if (type == TERMINATE_RECORD_TYPE)
            throw EInvalidGraphic("GIF: cannot read the picture: the file holds no frame");
        if (type != EXTENSION_RECORD_TYPE)
            throw EInvalidGraphic("GIF: cannot read the file: unknown record");

        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
            Fail("cannot read an extension", gif->Error);
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4)
            DGifExtensionToGCB(block[0], block + 1, &control);
        while (block)
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                Fail("cannot read an extension", gif->Error);
    }
}

}  // namespace

void TGifImage::LoadFromBytes(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 6 ||
        (std::memcmp(bytes.data(), "GIF87a", 6) != 0 && std::memcmp(bytes.data(), "GIF89a", 6) != 0))
        throw EInvalidGraphic("GIF: not a GIF file: bad signature");

    TGifSource source{bytes.data(), bytes.size(), 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadFromMemory, &error);
    if (!gif)
        Fail("cannot read the header", error);
    TGifCloser closer{gif};

    // A logical screen of no size (some encoders write 0 x 0) takes its size from the frame below.
    if (gif->SWidth > 0 && gif->SHeight > 0)
        CheckPictureSize("GIF", static_cast<std::uint64_t>(gif->SWidth), static_cast<std::uint64_t>(gif->SHeight));

    const GraphicsControlBlock control = ReadToFirstFrame(gif);
    const GifImageDesc& frame = gif->Image;
    if (frame.Left < 0 || frame.Top < 0 || frame.Width <= 0 || frame.Height <= 0)
        throw EInvalidGraphic("GIF: cannot read the frame: it has no pixels");
    // A frame reaching past the logical screen enlarges it rather than losing its edge.
    const int width = std::max(gif->SWidth, frame.Left + frame.Width);
    const int height = std::max(gif->SHeight, frame.Top + frame.Height);
    CheckPictureSize("GIF", static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));

    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0)
        throw EInvalidGraphic("GIF: cannot read the frame: it has no colour table");

    // 256 entries, so that no index a damaged file holds falls outside the table.
    const int colourCount = std::min(map->ColorCount, 256);
    QList<QRgb> table(256, qRgb(0, 0, 0));
    for (int i = 0; i < colourCount; ++i)
        table[i] = qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    const int transparent = control.TransparentColor;
    if (transparent >= 0 && transparent < 256)
        table[transparent] &= 0x00ffffffu;

    QImage image = AllocatePicture("GIF", width, height, QImage::Format_Indexed8);

    // Screen the frame does not cover is clear: the transparent index, else a spare clear entry,
    // else (a full palette without transparency) the screen's background colour.
    if (frame.Left > 0 || frame.Top > 0 || frame.Width < width || frame.Height < height) {
        int outside = gif->SBackGroundColor;
        if (transparent >= 0 && transparent < 256) {
            outside = transparent;
        } else if (colourCount < 256) {
            outside = colourCount;
            table[outside] = qRgba(0, 0, 0, 0);
        }
        image.fill(static_cast<uint>(std::clamp(outside, 0, 255)));
    }
    image.setColorTable(table);

    // giflib writes each row of the frame straight into the picture's row.
    const auto readRow = [&](int row) {
        std::uint8_t* target = image.scanLine(frame.Top + row) + frame.Left;
        if (DGifGetLine(gif, target, frame.Width) == GIF_ERROR)
            Fail("cannot read the pixels", gif->Error);
    };
    if (frame.Interlace) {
        // Four passes: every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
        static constexpr int kStart[] = {0, 4, 2, 1};
        static constexpr int kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int row = kStart[pass]; row < frame.Height; row += kStep[pass])
                readRow(row);
    } else {
        for (int row = 0; row < frame.Height; ++row)
            readRow(row);
    }

    SetPixels(std::move(image));
}
