// The program's side of an answer's pixels: a sealed memory file is mapped, a decoder's kept buffer is
// copied out at once, and a file that is not what its answer says is refused. Also that the decoder's
// kept buffers, written again for each picture, never change a picture the program holds.
#include "GreyAnswer.h"

#include "platform/formats/Picture.h"
#include "platform/decoding/PictureDecoding.h"
#include "platform/files/SharedBytes.h"
#include "platform/decoding/DecoderAnswer.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kSizeSeals = F_SEAL_SHRINK | F_SEAL_GROW;
constexpr int kAllSeals = kSizeSeals | F_SEAL_WRITE;

// The grey level of (x, y) in the pattern of the given seed: every row and every seed differ.
std::uint8_t Level(int x, int y, int seed) { return static_cast<std::uint8_t>(x * 7 + y * 13 + seed * 101); }

// A memory file of rows of bytesPerLine bytes holding the pattern (the padding 0xEE), then length
// bytes in all, then the seals.
class TPixelFile {
public:
    TPixelFile(int width, int height, std::uint64_t bytesPerLine, off_t length, int seals, int seed)
        : fd_(::memfd_create("answered", MFD_CLOEXEC | MFD_ALLOW_SEALING))
    {
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(::ftruncate(fd_, length), 0);
        std::vector<std::uint8_t> row(bytesPerLine);
        for (int y = 0; y < height; ++y) {
            const auto offset = static_cast<off_t>(static_cast<std::uint64_t>(y) * bytesPerLine);
            if (offset + static_cast<off_t>(row.size()) > length)
                break;
            for (std::size_t x = 0; x < row.size(); ++x)
                row[x] = static_cast<int>(x) < width ? Level(static_cast<int>(x), y, seed) : 0xEE;
            EXPECT_EQ(::pwrite(fd_, row.data(), row.size(), offset), static_cast<ssize_t>(row.size()));
        }
        if (seals != 0) {
            EXPECT_EQ(::fcntl(fd_, F_ADD_SEALS, seals), 0);
        }
    }
    ~TPixelFile() { ::close(fd_); }
    TPixelFile(const TPixelFile&) = delete;
    TPixelFile& operator=(const TPixelFile&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

// The first pixel of (x, y) that is not the pattern's, as text; "" when all are.
std::string PatternFault(const QImage& image, int seed)
{
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            if (row[x] != Level(x, y, seed))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(row[x]) +
                       ", not " + std::to_string(Level(x, y, seed));
    }
    return "";
}

struct TakeCase {
    const char* name;
    TPixelHandover handover;
    std::uint64_t bytesPerLine;  // for a 61 x 40 grey picture (Qt's rows: 64 bytes)
    off_t length;                // of the memory file
    int seals;
    bool taken;
};

std::ostream& operator<<(std::ostream& out, const TakeCase& c) { return out << c.name; }

class TakeAnsweredPictureTest : public ::testing::TestWithParam<TakeCase> {};

TEST_P(TakeAnsweredPictureTest, TakesTheRowsAnsweredOrRefusesTheFile)
{
    const TakeCase& c = GetParam();
    constexpr int kWidth = 61, kHeight = 40;
    const TDecodeAnswer answer = GreyAnswer(kWidth, kHeight, c.bytesPerLine, c.handover);
    ASSERT_EQ(AnswerFault(answer, 1), "");
    const TPixelFile file(kWidth, kHeight, c.bytesPerLine, c.length, c.seals, 3);
    TAnsweredPicture picture;
    ASSERT_EQ(TakeAnsweredPicture(answer, file.Fd(), picture), c.taken);
    if (!c.taken) {
        EXPECT_TRUE(picture.Pixels.isNull()) << "a refused answer leaves the picture as it was";
        return;
    }
    ASSERT_EQ(picture.Pixels.width(), kWidth);
    ASSERT_EQ(picture.Pixels.height(), kHeight);
    EXPECT_EQ(picture.Pixels.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(PatternFault(picture.Pixels, 3), "");
}

constexpr off_t kWhole64 = off_t{64} * 40;
constexpr off_t kWhole80 = off_t{80} * 40;

INSTANTIATE_TEST_SUITE_P(
    Files, TakeAnsweredPictureTest,
    ::testing::Values(TakeCase{"sealed_mapped", TPixelHandover::Sealed, 64, kWhole64, kAllSeals, true},
                      TakeCase{"sealed_without_the_write_seal", TPixelHandover::Sealed, 64, kWhole64, kSizeSeals,
                               false},
                      TakeCase{"sealed_a_row_short", TPixelHandover::Sealed, 64, kWhole64 - 64, kAllSeals, false},
                      TakeCase{"kept_copied", TPixelHandover::Copied, 64, kWhole64, kSizeSeals, true},
                      TakeCase{"kept_in_a_larger_buffer", TPixelHandover::Copied, 64, kWhole64 * 3, kSizeSeals, true},
                      TakeCase{"kept_with_longer_rows", TPixelHandover::Copied, 80, kWhole80, kSizeSeals, true},
                      TakeCase{"kept_a_byte_short", TPixelHandover::Copied, 64, kWhole64 - 1, kSizeSeals, false},
                      TakeCase{"kept_that_may_shrink", TPixelHandover::Copied, 64, kWhole64, F_SEAL_GROW, false},
                      TakeCase{"kept_that_may_grow", TPixelHandover::Copied, 64, kWhole64, F_SEAL_SHRINK, false},
                      TakeCase{"kept_without_seals", TPixelHandover::Copied, 64, kWhole64, 0, false}),
    [](const ::testing::TestParamInfo<TakeCase>& test) { return std::string(test.param.name); });

TEST(TakeAnsweredPictureTest, ACopiedPictureStaysAsItWasWhenTheDecoderWritesItsBufferAgain)
{
    constexpr int kWidth = 64, kHeight = 32;
    constexpr std::size_t kBytes = std::size_t{kWidth} * kHeight;
    const TPixelFile file(kWidth, kHeight, kWidth, off_t{kBytes}, kSizeSeals, 1);
    TAnsweredPicture picture;
    ASSERT_TRUE(TakeAnsweredPicture(GreyAnswer(kWidth, kHeight, kWidth, TPixelHandover::Copied), file.Fd(), picture));
    // The next picture goes into the same buffer, as a decoder's kept buffer is written again.
    void* buffer = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, file.Fd(), 0);
    ASSERT_NE(buffer, MAP_FAILED);
    std::fill_n(static_cast<std::uint8_t*>(buffer), kBytes, std::uint8_t{0x55});
    ::munmap(buffer, kBytes);
    EXPECT_EQ(PatternFault(picture.Pixels, 1), "");
}

TEST(AnswerFaultTest, RefusesAnUnknownHandoverAndACopyOfMoreThanAKeptBuffer)
{
    EXPECT_NE(AnswerFault(GreyAnswer(64, 8, 64, static_cast<TPixelHandover>(0)), 1), "");
    EXPECT_NE(AnswerFault(GreyAnswer(64, 8, 64, static_cast<TPixelHandover>(3)), 1), "");
    const std::uint64_t rows = kMaxCopiedPixelBytes / 4096;
    EXPECT_EQ(AnswerFault(GreyAnswer(4096, static_cast<int>(rows), 4096, TPixelHandover::Copied), 1), "");
    EXPECT_NE(AnswerFault(GreyAnswer(4096, static_cast<int>(rows) + 1, 4096, TPixelHandover::Copied), 1), "");
    EXPECT_EQ(AnswerFault(GreyAnswer(4096, static_cast<int>(rows) + 1, 4096, TPixelHandover::Sealed), 1), "")
        << "a picture that large comes sealed";
}

// A grey PNG of the pattern, written by Qt.
std::vector<std::uint8_t> PatternPng(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.scanLine(y)[x] = Level(x, y, seed);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return {bytes.begin(), bytes.end()};
}

TEST(KeptPixelBufferTest, PicturesDecodedOneAfterAnotherEachKeepTheirOwnPixels)
{
    // Pictures of one size, decoded in turn: a decoder writes each into the buffer it kept from the
    // one before, while the program still holds the earlier pictures.
    constexpr int kWidth = 700, kHeight = 500;
    constexpr std::string_view kReaders[] = {"png"};
    std::vector<TPicture> pictures(4);
    for (int seed = 0; seed < 4; ++seed) {
        TSharedBytes bytes = TSharedBytes::Copy(PatternPng(kWidth, kHeight, seed));
        ASSERT_EQ(DecodeInDecoder(bytes, kReaders, pictures[seed]).Verdict, TDecodeVerdict::Decoded);
    }
    for (int seed = 0; seed < 4; ++seed) {
        ASSERT_NE(pictures[seed].Graphic(), nullptr);
        EXPECT_EQ(PatternFault(pictures[seed].Graphic()->Pixels(), seed), "") << "picture " << seed;
    }
}

}  // namespace
