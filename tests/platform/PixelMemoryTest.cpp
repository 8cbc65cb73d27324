// Pixel buffers from NewPixelImage: every layout the readers and the view ask for, small and large,
// behaves as a picture of Qt's own (size, rows, writing, copies), large buffers ask for huge pages
// where the system offers them, and the memory goes back when the last picture using it is gone.
#include "platform/pixels/PixelMemory.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool HugePagesOffered()
{
    std::ifstream settings("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    std::getline(settings, line);
    return line.find("[always]") != std::string::npos || line.find("[madvise]") != std::string::npos;
}

// The smaps entry of the mapping holding address: its flags line, or "" when no mapping holds it.
std::string MappingFlags(const void* address)
{
    std::ifstream smaps("/proc/self/smaps");
    const auto target = reinterpret_cast<std::uintptr_t>(address);
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
            inside = from <= target && target < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return "";
}

bool Mapped(const void* address)
{
    std::ifstream maps("/proc/self/maps");
    const auto target = reinterpret_cast<std::uintptr_t>(address);
    std::string line;
    while (std::getline(maps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && from <= target && target < to)
            return true;
    }
    return false;
}

struct TLayoutCase {
    const char* name;
    int width;
    int height;
    QImage::Format format;
    int bytesPerPixel;
};

class PixelMemoryTest : public testing::TestWithParam<TLayoutCase> {};

TEST_P(PixelMemoryTest, IsAPictureOfQtsOwnLayout)
{
    const TLayoutCase& c = GetParam();
    QImage image = NewPixelImage(c.width, c.height, c.format);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(c.width, c.height));
    EXPECT_EQ(image.format(), c.format);
    EXPECT_EQ(image.bytesPerLine(), QImage(c.width, 1, c.format).bytesPerLine());

    // Every row can be written and read back, the last byte of the last row included.
    for (int y = 0; y < c.height; ++y)
        std::fill_n(image.scanLine(y), c.width * c.bytesPerPixel, static_cast<uchar>(y * 7 + 3));
    const QImage copy = image;  // shares until one of them is written
    image.scanLine(0)[0] = 0xEE;
    EXPECT_EQ(copy.constScanLine(0)[0], 3) << "writing one picture changed its copy";
    EXPECT_EQ(image.constScanLine(c.height - 1)[c.width * c.bytesPerPixel - 1],
              static_cast<uchar>((c.height - 1) * 7 + 3));
}

INSTANTIATE_TEST_SUITE_P(Layouts, PixelMemoryTest,
                         testing::Values(TLayoutCase{"SmallGrey", 31, 17, QImage::Format_Grayscale8, 1},
                                         TLayoutCase{"LargeGreyOddWidth", 2479, 3507, QImage::Format_Grayscale8, 1},
                                         TLayoutCase{"LargePalette", 2480, 1000, QImage::Format_Indexed8, 1},
                                         TLayoutCase{"LargeRgb", 1601, 999, QImage::Format_RGB888, 3},
                                         TLayoutCase{"LargeArgb", 1200, 900, QImage::Format_ARGB32_Premultiplied, 4}),
                         [](const testing::TestParamInfo<TLayoutCase>& layout) {
                             return std::string(layout.param.name);
                         });

TEST(PixelMemory, LargeBuffersAskForHugePagesWhereOffered)
{
    if (!HugePagesOffered())
        GTEST_SKIP() << "this system grants no transparent huge pages on request";
    const QImage image = NewPixelImage(2480, 3508, QImage::Format_Grayscale8);
    ASSERT_FALSE(image.isNull());
    const std::string flags = MappingFlags(image.constBits());
    EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image.constBits()) % (std::uintptr_t{2} << 20), 0u)
        << "the buffer does not start on a huge page boundary";
}

TEST(PixelMemory, LargeBufferIsReturnedWithItsLastPicture)
{
    // Larger than a buffer kept for the next picture may be.
    constexpr int kWidth = 8000, kHeight = 7000;
    ASSERT_GT(std::size_t{kWidth} * kHeight, kMaxKeptPixelBytes);
    const uchar* bits = nullptr;
    {
        QImage image = NewPixelImage(kWidth, kHeight, QImage::Format_Grayscale8);
        ASSERT_FALSE(image.isNull());
        bits = image.constBits();
        QImage second = image;
        image = QImage();
        EXPECT_TRUE(Mapped(bits)) << "the memory went while a picture still used it";
    }
    if (HugePagesOffered()) {
        EXPECT_FALSE(Mapped(bits)) << "the buffer outlived its pictures";
    }
}

TEST(PixelMemory, TheLastBufferLetGoOfServesTheNextPictureOfAboutItsSize)
{
    if (!HugePagesOffered())
        GTEST_SKIP() << "this system grants no transparent huge pages on request: buffers are Qt's own";
    const uchar* first = nullptr;
    {
        const QImage image = NewPixelImage(2480, 3508, QImage::Format_Grayscale8);
        ASSERT_FALSE(image.isNull());
        first = image.constBits();
    }
    EXPECT_TRUE(Mapped(first)) << "kept for the next picture";
    // A much smaller picture takes a buffer of its own and leaves the kept one be.
    const QImage small = NewPixelImage(1240, 1754, QImage::Format_Grayscale8);
    EXPECT_NE(small.constBits(), first);
    QImage next = NewPixelImage(2480, 3500, QImage::Format_Grayscale8);
    ASSERT_FALSE(next.isNull());
    EXPECT_EQ(next.constBits(), first) << "a picture of about the same size gets the kept buffer";
    // It is the new picture's own: every row can be written and read back.
    for (int y = 0; y < next.height(); ++y)
        std::memset(next.scanLine(y), y % 251, static_cast<std::size_t>(next.width()));
    for (int y = 0; y < next.height(); y += 97)
        EXPECT_EQ(next.constScanLine(y)[next.width() - 1], y % 251);
}

TEST(PixelMemory, OnlyOneBufferIsKept)
{
    if (!HugePagesOffered())
        GTEST_SKIP() << "this system grants no transparent huge pages on request: buffers are Qt's own";
    QImage a = NewPixelImage(3000, 3000, QImage::Format_Grayscale8);
    QImage b = NewPixelImage(3000, 3000, QImage::Format_Grayscale8);
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    const uchar* aBits = a.constBits();
    const uchar* bBits = b.constBits();
    a = QImage();
    b = QImage();
    EXPECT_NE(Mapped(aBits), Mapped(bBits)) << "one of the two buffers let go of is kept, and only one";
}

TEST(PixelMemory, ImpossibleSizesGiveANullPicture)
{
    EXPECT_TRUE(NewPixelImage(0, 10, QImage::Format_Grayscale8).isNull());
    EXPECT_TRUE(NewPixelImage(10, -1, QImage::Format_Grayscale8).isNull());
    EXPECT_TRUE(NewPixelImage(10, 10, QImage::Format_Invalid).isNull());
}

}  // namespace
