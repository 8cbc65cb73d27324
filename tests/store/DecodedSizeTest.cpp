// The decoded size learnt from a file's header, checked against what the readers really keep for
// every picture of the corpus in tests/corpus (PngSuite's layouts and bit depths, interlaced and
// transparent ones, GIFs with frames off the screen, baseline, progressive and CMYK JPEGs).
#include "TestFiles.h"

#include "platform/pixels/Graphic.h"
#include "platform/formats/Picture.h"
#include "platform/formats/DecodedSize.h"
#include "platform/formats/PictureLimits.h"
#include "store/PictureFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

TEST(DecodedSizeTest, IsWhatTheReaderKeepsForEveryPictureOfTheCorpus)
{
    int decoded = 0;
    int mayBeGrey = 0;
    for (const char* folder : {"png", "gif", "jpeg"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(FRIMBLE_SOURCE_DIR) +
                                                                               "/tests/corpus/" + folder)) {
            const std::string path = entry.path().string();
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".png" && ext != ".gif" && ext != ".jpg"))
                continue;
            const Bytes bytes = ReadFile(path);
            TPicture picture;
            TSharedBytes shared = TSharedBytes::Copy(bytes);
            if (DecodeRevealedPicture(shared, picture) == nullptr)
                continue;  // a damaged file: whatever its header says, nothing is kept for it
            ++decoded;
            const std::size_t kept = picture.Graphic()->PixelBytes();
            const auto width = static_cast<std::uint64_t>(picture.Width());
            const auto height = static_cast<std::uint64_t>(picture.Height());
            const std::optional<std::uint64_t> size = DecodedPictureBytes(bytes);
            ASSERT_TRUE(size.has_value()) << path;
            // A colour JPEG of one scan is reckoned as grey, the least it may come out as.
            if (std::string(picture.Graphic()->FormatName()) == "JPEG" && *size != kept &&
                *size == PictureBytes(width, height, QImage::Format_Grayscale8) &&
                kept == PictureBytes(width, height, QImage::Format_RGB888)) {
                ++mayBeGrey;
                continue;
            }
            EXPECT_EQ(*size, kept) << path << " (" << width << " x " << height << ")";
        }
    }
    EXPECT_GT(decoded, 150) << "the corpus is missing";
    EXPECT_LT(mayBeGrey, 5) << "colour JPEGs of one scan are the exception, not the rule";
}

// Every cut of a file: the header is read within the bytes there are (the sanitizer builds see any
// read beyond them), and a cut file is never reckoned larger than the whole one.
TEST(DecodedSizeTest, ACutFileIsReadWithinItsBytes)
{
    for (const char* name : {"png/pngsuite/ftbrn2c08.png", "gif/offset-frame.gif", "gif/transparent.gif",
                             "jpeg/testorig.jpg", "jpeg/testimgint.jpg"}) {
        const Bytes whole = ReadFile(std::string(FRIMBLE_SOURCE_DIR) + "/tests/corpus/" + name);
        const std::optional<std::uint64_t> full = DecodedPictureBytes(whole);
        ASSERT_TRUE(full.has_value()) << name;
        for (std::size_t length = 0; length < std::min<std::size_t>(whole.size(), 4096); ++length) {
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            const std::optional<std::uint64_t> size = DecodedPictureBytes(cut);
            if (size.has_value()) {
                EXPECT_LE(*size, *full) << name << " cut to " << length;
            }
        }
    }
}

TEST(DecodedSizeTest, NoSizeForWhatNoReaderTakes)
{
    EXPECT_FALSE(DecodedPictureBytes(CountingBytes(64)).has_value());
    EXPECT_FALSE(DecodedPictureBytes(Bytes{}).has_value());
    const Bytes pngSignatureAlone = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_FALSE(DecodedPictureBytes(pngSignatureAlone).has_value());
    const Bytes gifScreenAlone = {'G', 'I', 'F', '8', '9', 'a', 10, 0, 10, 0, 0, 0, 0};
    EXPECT_FALSE(DecodedPictureBytes(gifScreenAlone).has_value());
    const Bytes jpegStartAlone = {0xFF, 0xD8, 0xFF, 0xD9};
    EXPECT_FALSE(DecodedPictureBytes(jpegStartAlone).has_value());
}

}  // namespace
