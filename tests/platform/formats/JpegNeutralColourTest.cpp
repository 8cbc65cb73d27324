// Colour JPEGs (YCbCr, chroma subsampled 4:2:0) that ImageMagick makes from pictures drawn here: one
// whose every pixel is grey is held as one byte a pixel, one with colour anywhere (in its first rows
// or only in its last) as RGB; either way every pixel is what ImageMagick decodes, and a cut file
// is refused.
#include "ReaderTestSupport.h"

#include "platform/base/Exceptions.h"
#include "platform/formats/JpegImage.h"

#include <QDir>

#include <gtest/gtest.h>

#include <string>

namespace {

struct TNeutralCase {
    const char* name;
    QStringList drawing;  // ImageMagick arguments that draw the picture
    bool progressive;
    QImage::Format format;  // the layout the reader keeps
};

void PrintTo(const TNeutralCase& c, std::ostream* os) { *os << c.name; }

std::string MakeJpeg(const QTemporaryDir& folder, const TNeutralCase& c)
{
    std::string path = QDir(folder.path()).filePath(QString(c.name) + ".jpg").toStdString();
    QStringList args = c.drawing;
    args << "-type"
         << "TrueColor"
         << "-sampling-factor"
         << "2x2"
         << "-quality"
         << "90";
    if (c.progressive)
        args << "-interlace"
             << "JPEG";
    args << QString::fromStdString(path);
    RunConvert(args);
    return path;
}

class JpegNeutralColour : public ::testing::TestWithParam<TNeutralCase> {};

TEST_P(JpegNeutralColour, KeepsTheLayoutItNeedsAndDecodesAsImageMagickDoes)
{
    const TNeutralCase& c = GetParam();
    QTemporaryDir folder;
    const std::string path = MakeJpeg(folder, c);
    TJpegImage picture;
    picture.LoadFromBytes(ReadFile(path));
    EXPECT_EQ(picture.Pixels().format(), c.format);
    EXPECT_LE(LargestDifference(RgbaBytes(picture.Pixels()), ImageMagickRgba(path)), 1);
}

const QStringList kGreyPage = {
    "-size", "67x45", "gradient:white-black", "-fill", "none", "-stroke", "black", "-strokewidth",
    "3",     "-draw", "circle 33,22 33,5"};

QStringList With(QStringList drawing, const QString& extra)
{
    drawing << "-fill"
            << "red"
            << "-stroke"
            << "none"
            << "-draw" << extra;
    return drawing;
}

INSTANTIATE_TEST_SUITE_P(
    MadeByImageMagick, JpegNeutralColour,
    ::testing::Values(
        TNeutralCase{"grey_page", kGreyPage, false, QImage::Format_Grayscale8},
        TNeutralCase{"colour_in_the_first_rows", With(kGreyPage, "rectangle 0,0 9,3"), false, QImage::Format_RGB888},
        TNeutralCase{"colour_in_the_last_rows_only", With(kGreyPage, "rectangle 50,41 66,44"), false,
                     QImage::Format_RGB888},
        TNeutralCase{"progressive_colour", With(kGreyPage, "rectangle 50,41 66,44"), true, QImage::Format_RGB888}),
    [](const ::testing::TestParamInfo<TNeutralCase>& param) { return std::string(param.param.name); });

TEST(JpegNeutralColour, CutGreyPageRaisesAndKeepsThePreviousPicture)
{
    QTemporaryDir folder;
    const TNeutralCase page{"cut", kGreyPage, false, QImage::Format_Grayscale8};
    TBytes bytes = ReadFile(MakeJpeg(folder, page));
    TJpegImage picture;
    picture.LoadFromBytes(bytes);
    const QImage before = picture.Pixels();
    bytes.resize(bytes.size() * 2 / 3);
    EXPECT_THROW(picture.LoadFromBytes(bytes), EInvalidGraphic);
    EXPECT_EQ(picture.Pixels(), before);
}

}  // namespace
