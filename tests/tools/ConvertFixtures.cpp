/*
 * Makes input files in the formats add converts, encoded in memory with Qt's PDF writer, libwebp
 * and libheif, and reads back the PNG held in a concealed file. Pictures start as a QImage, often
 * one from MakeQuarters. MakeWebp flattens it to tightly packed RGBA bytes for libwebp, and
 * MakeHeif copies it pixel by pixel into an interleaved libheif plane. A failure from either
 * library throws std::runtime_error naming the step, through Require or Check. RevealedPicture
 * passes a file's bytes through Concealed and decodes the result as PNG.
 */
#include "ConvertFixtures.h"

#include "PictureFixtures.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <libheif/heif.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <stdexcept>

Bytes MakePdfBook(int pages, double widthPoints, double heightPoints)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QSizeF(widthPoints, heightPoints), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // At 300 dots per inch one inch is 300 units, so the grey band is 1 inch tall and the
        // square 1 inch wide, its top 4 inches down the page.
        writer.setResolution(300);
        QPainter painter(&writer);
        for (int page = 1; page <= pages; ++page) {
            // The writer already holds a first page, so newPage is called only from page 2 on;
            // calling it for page 1 would leave a blank first page.
            if (page > 1)
                writer.newPage();
            painter.fillRect(QRect(0, 0, 2000, 300), QColor(128, 128, 128));
            // The square's left edge, in inches, is 1 + (page - 1) % 6: page 1 at 1 inch, page 6
            // at 6 inches, page 7 back at 1 inch.
            painter.fillRect(QRect(300 * (1 + (page - 1) % 6), 1200, 300, 300), Qt::black);
        }
    }
    // By here the scope has destroyed the painter and then the writer, which completes the PDF in
    // out; reading out inside the scope could give an unfinished file.
    return Bytes(out.begin(), out.end());
}

Bytes MakeCornerPdfPage()
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(300);
        QPainter painter(&writer);
        // A4 at 300 dpi is 2480 x 3508 units, so 1240 x 1754 is exactly its top-left quarter.
        painter.fillRect(QRect(0, 0, 1240, 1754), Qt::black);
    }
    return Bytes(out.begin(), out.end());
}

QImage MakeQuarters(int width, int height, bool withAlpha, bool grey)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // Integer halves: for width 5, w is 2, so columns 2 to 4 take the right-hand colour and the
    // right quarters are one column wider than the left.
    const int w = width / 2;
    const int h = height / 2;
    const QColor quarters[4] = {Qt::black, Qt::red, Qt::green, QColor(0, 0, 255, withAlpha ? 128 : 255)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Index 0 to 3 picks top-left, top-right, bottom-left or bottom-right: a y in the
            // bottom half adds 2, an x in the right half adds 1.
            QColor colour = quarters[(y >= h ? 2 : 0) + (x >= w ? 1 : 0)];
            if (grey) {
                // Only red, green and blue are weighed into the grey value; alpha is kept, so a
                // grey picture made withAlpha still has its half-transparent quarter.
                const int v = qGray(colour.rgb());
                colour = QColor(v, v, v, colour.alpha());
            }
            image.setPixelColor(x, y, colour);
        }
    return image;
}

namespace {

// RGBA bytes of an image, row after row.
std::vector<std::uint8_t> Rgba(const QImage& image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    std::vector<std::uint8_t> out;
    // Copying just width * 4 bytes of each scan line packs the rows tightly, which the stride of
    // width * 4 handed to libwebp assumes.
    for (int y = 0; y < rgba.height(); ++y)
        out.insert(out.end(), rgba.constScanLine(y),
                   rgba.constScanLine(y) + static_cast<std::ptrdiff_t>(rgba.width()) * 4);
    return out;
}

// A TIFF structure of one IFD holding the Orientation tag, as a WebP EXIF chunk carries it.
Bytes ExifWithOrientation(int orientation)
{
    // Little-endian, as II declares; the single entry is tag 0x0112, type 3 (SHORT), count 1, with
    // the value in the first two of its four value bytes, of which only the low byte is set.
    return {'I',  'I',  42, 0, 8, 0, 0, 0,                                                   // header, IFD0 at 8
            1,    0,                                                                         // one entry
            0x12, 0x01, 3,  0, 1, 0, 0, 0, static_cast<std::uint8_t>(orientation), 0, 0, 0,  // Orientation, SHORT
            0,    0,    0,  0};                                                              // no next IFD
}

Bytes FromWebpData(WebPData& data)
{
    // The bytes are copied out first, because WebPDataClear then frees the libwebp-owned buffer
    // and empties data, which must not be read afterwards.
    Bytes out(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    return out;
}

void Require(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("cannot make the fixture: ") + what);
}

}  // namespace

Bytes MakeWebp(const QImage& image, const WebpOptions& options)
{
    const std::vector<std::uint8_t> rgba = Rgba(image);
    WebPData picture;
    WebPDataInit(&picture);
    if (options.frames > 1) {
        WebPAnimEncoderOptions animation;
        Require(WebPAnimEncoderOptionsInit(&animation) != 0, "animation options");
        WebPAnimEncoder* encoder = WebPAnimEncoderNew(image.width(), image.height(), &animation);
        WebPConfig config;
        Require(WebPConfigInit(&config) != 0, "config");
        config.lossless = 1;
        const std::vector<std::uint8_t> white(rgba.size(), 0xFF);
        for (int frame = 0; frame < options.frames; ++frame) {
            WebPPicture still;
            Require(WebPPictureInit(&still) != 0, "picture");
            still.use_argb = 1;
            still.width = image.width();
            still.height = image.height();
            // Only frame 0 carries the image; every later frame imports an all-0xFF buffer of the
            // same size, an opaque white picture.
            Require(WebPPictureImportRGBA(&still, frame == 0 ? rgba.data() : white.data(), image.width() * 4) != 0,
                    "import");
            // Timestamps step by 100 ms: with 3 frames they start at 0, 100 and 200 ms.
            Require(WebPAnimEncoderAdd(encoder, &still, frame * 100, &config) != 0, "frame");
            WebPPictureFree(&still);
        }
        // The null frame at frames * 100 closes the animation and gives the last frame its 100 ms;
        // for 3 frames the animation ends at 300 ms.
        WebPAnimEncoderAdd(encoder, nullptr, options.frames * 100, nullptr);
        Require(WebPAnimEncoderAssemble(encoder, &picture) != 0, "animation");
        WebPAnimEncoderDelete(encoder);
    } else {
        std::uint8_t* encoded = nullptr;
        const std::size_t size =
            WebPEncodeLosslessRGBA(rgba.data(), image.width(), image.height(), image.width() * 4, &encoded);
        Require(size > 0, "lossless still");
        // The buffer libwebp allocated moves into picture, so on both paths it is freed the same
        // way, by FromWebpData or WebPDataClear.
        picture.bytes = encoded;
        picture.size = size;
    }
    if (options.exifOrientation == 0)
        return FromWebpData(picture);
    // The 1 makes the mux keep its own copy of picture's bytes, which is why picture is still
    // cleared on its own below.
    WebPMux* mux = WebPMuxCreate(&picture, 1);
    Require(mux != nullptr, "mux");
    const Bytes exif = ExifWithOrientation(options.exifOrientation);
    const WebPData chunk{exif.data(), exif.size()};
    // The EXIF chunk is copied into the mux as well, so the assembled file holds the encoded
    // picture plus that chunk.
    Require(WebPMuxSetChunk(mux, "EXIF", &chunk, 1) == WEBP_MUX_OK, "EXIF chunk");
    WebPData out;
    WebPDataInit(&out);
    Require(WebPMuxAssemble(mux, &out) == WEBP_MUX_OK, "assemble");
    WebPMuxDelete(mux);
    WebPDataClear(&picture);
    return FromWebpData(out);
}

namespace {

heif_error Append(heif_context*, const void* data, size_t size, void* userdata)
{
    // userdata is the Bytes given to heif_context_write; each call appends the next piece of the
    // file to it.
    auto* out = static_cast<Bytes*>(userdata);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

void Check(const heif_error& error, const char* what)
{
    if (error.code != heif_error_Ok)
        throw std::runtime_error(std::string("cannot make the fixture: ") + what + ": " + error.message);
}

}  // namespace

Bytes MakeHeif(HeifKind kind, const QImage& image, const HeifOptions& options)
{
    const bool alpha = options.alpha;
    const bool deep = options.bits > 8;
    heif_image* picture = nullptr;
    // The chroma must match how the loop below fills the plane: RGB or RGBA, one byte per channel,
    // or two little-endian bytes per channel when deep.
    const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    Check(heif_image_create(image.width(), image.height(), heif_colorspace_RGB, chroma, &picture), "image");
    Check(heif_image_add_plane(picture, heif_channel_interleaved, image.width(), image.height(), options.bits),
          "plane");
    int stride = 0;
    // stride is libheif's row length in bytes, which may be more than width times the pixel size,
    // so rows are addressed by it and not by width.
    std::uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
    const int channels = alpha ? 4 : 3;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            const int values[4] = {colour.red(), colour.green(), colour.blue(), colour.alpha()};
            for (int c = 0; c < channels; ++c) {
                if (deep) {
                    // Scales 0..255 to 0..1023, truncating: 255 becomes 1023 and 128 becomes 513,
                    // stored low byte first, so 513 is written as 0x01 then 0x02.
                    const int v = values[c] * 1023 / 255;
                    // With two bytes per channel, in an RGBA row pixel x = 1's blue (c = 2) lands
                    // at bytes (1 * 4 + 2) * 2 = 12 and 13.
                    plane[y * stride + (x * channels + c) * 2] = static_cast<std::uint8_t>(v & 0xFF);
                    plane[y * stride + (x * channels + c) * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
                } else {
                    plane[y * stride + x * channels + c] = static_cast<std::uint8_t>(values[c]);
                }
            }
        }
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    Check(heif_context_get_encoder_for_format(
              context, kind == HeifKind::Heic ? heif_compression_HEVC : heif_compression_AV1, &encoder),
          "encoder");
    heif_encoder_set_lossy_quality(encoder, 95);
    // Full colour resolution where the encoder takes it for every kind of picture (aom asserts on
    // 4:4:4 alpha planes).
    heif_encoder_set_parameter(encoder, "chroma", kind == HeifKind::Heic ? "444" : "420");
    heif_encoding_options* encoding = heif_encoding_options_alloc();
    // The EXIF-style value is stored as the file's orientation; the pixels themselves are encoded
    // as the image has them.
    encoding->image_orientation = static_cast<heif_orientation>(options.orientation);
    Check(heif_context_encode_image(context, picture, encoder, encoding, nullptr), "encode");
    heif_encoding_options_free(encoding);
    heif_encoder_release(encoder);
    Bytes out;
    // A version 1 writer whose only callback is Append; heif_context_write passes it &out as its
    // userdata.
    heif_writer writer{1, Append};
    Check(heif_context_write(context, &writer, &out), "write");
    heif_context_free(context);
    heif_image_release(picture);
    return out;
}

QImage RevealedPicture(const std::string& path, int* bitDepth)
{
    const Bytes revealed = Concealed(ReadFile(path));
    if (bitDepth != nullptr)
        *bitDepth = revealed.size() > 24 ? revealed[24] : 0;
    QImage image;
    // Decoded as PNG only; when the revealed bytes are not a readable PNG the returned image stays
    // null.
    image.loadFromData(revealed.data(), static_cast<int>(revealed.size()), "PNG");
    return image;
}
