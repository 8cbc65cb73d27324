/*
 * Holds the one graphic a picture control shows. Each load picks a reader from the format table by
 * extension, creates a fresh graphic and decodes into it, and only after that load returns hands
 * it to Replace. An exception from the lookup or the decode therefore leaves the held picture and
 * fromResource_ unchanged and fires no OnChange. Replace is the single place that swaps the
 * graphic, resets the resource flag and notifies the control.
 */
#include "platform/formats/Picture.h"

#include "platform/base/Exceptions.h"
#include "platform/files/FileSystem.h"
#include "platform/formats/PictureFormats.h"

#include <QFile>

namespace {

// what names the source in the message: the path, the resource name, or just "picture" for bytes.
const TPictureFormat& FormatFor(std::string_view extension, const std::string& what)
{
    const TPictureFormat* format = FindPictureFormat(extension);
    if (format == nullptr)
        throw EInvalidGraphic(what + ": unknown picture file extension (." + std::string(extension) + ")");
    return *format;
}

}  // namespace

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

int TPicture::Width() const { return graphic_ ? graphic_->Width() : 0; }

int TPicture::Height() const { return graphic_ ? graphic_->Height() : 0; }

const TGraphic* TPicture::Graphic() const { return graphic_.get(); }

void TPicture::LoadFromFile(const std::string& path)
{
    std::string extension = ExtractFileExt(path);
    if (!extension.empty())
        extension.erase(0, 1);
    // The reader is created before decoding, so an unknown extension fails before any bytes are
    // read.
    std::unique_ptr<TGraphic> graphic = FormatFor(extension, path).create();
    graphic->LoadFromFile(path);
    Replace(std::move(graphic));
}

void TPicture::LoadFromBytes(std::span<const std::uint8_t> bytes, std::string_view extension)
{
    std::unique_ptr<TGraphic> graphic = FormatFor(extension, "picture").create();
    graphic->LoadFromBytes(bytes);
    Replace(std::move(graphic));
}

void TPicture::LoadFromResource(const std::string& name)
{
    QFile resource(QString::fromStdString(name));
    if (!resource.open(QIODevice::ReadOnly))
        throw EInOutError(name + ": cannot open: " + resource.errorString().toStdString());
    const QByteArray bytes = resource.readAll();
    std::string extension = ExtractFileExt(name);
    if (!extension.empty())
        extension.erase(0, 1);
    std::unique_ptr<TGraphic> graphic = FormatFor(extension, name).create();
    // Only EInvalidGraphic is rethrown with the resource name in front; any other exception passes
    // through as it is.
    try {
        graphic->LoadFromBytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                             static_cast<std::size_t>(bytes.size())));
    } catch (const EInvalidGraphic& e) {
        throw EInvalidGraphic(name + ": " + e.what());
    }
    Replace(std::move(graphic));
    // Set after Replace, because Replace resets the flag; OnChange has therefore already run while
    // FromResource() still reads false.
    fromResource_ = true;
}

void TPicture::Assign(const TGraphic& graphic) { Replace(graphic.Clone()); }

// Width and Height then report 0 x 0, and OnChange fires even when nothing was held.
void TPicture::Clear() { Replace(nullptr); }

void TPicture::Replace(std::unique_ptr<TGraphic> graphic)
{
    graphic_ = std::move(graphic);
    fromResource_ = false;
    if (OnChange)
        OnChange();
}
