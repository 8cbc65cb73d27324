// Pictures from a phone or a camera, stored turned with an EXIF Orientation, stand upright in the
// window: for each of the eight orientations in both byte orders as JPEG, and as PNG with an eXIf
// chunk, the view takes the upright picture's long side upright and shows its marked corner at the
// top left, as the window paints it.
#include "app/UMain.h"

#include "ExifFixtures.h"
#include "PictureFixtures.h"

#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>

namespace {

struct TShownFile {
    std::string description;
    std::string name;
};

// The darkness of the view's painted pixels around a point, as a fraction of the view's size.
int GreyAt(const QImage& shot, double x, double y)
{
    return qGray(shot.pixel(static_cast<int>(x * (shot.width() - 1)), static_cast<int>(y * (shot.height() - 1))));
}

TEST(UprightPictures, EveryOrientationStandsUprightInTheWindow)
{
    TempFolder data;
    // Upright the picture is portrait, twice as high as wide, its top-left corner marked black.
    const QImage upright = MarkedUpright(160, 320);
    std::vector<TShownFile> files;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (bool bigEndian : {true, false}) {
            const std::string name = "jpeg-" + std::to_string(orientation) + (bigEndian ? "-mm" : "-ii") + ".rzz";
            WriteFile(data.Path() + name, Concealed(OrientedJpeg(upright, orientation, bigEndian)));
            files.push_back({"JPEG orientation " + std::to_string(orientation) + (bigEndian ? " MM" : " II"), name});
        }
        const std::string name = "png-" + std::to_string(orientation) + ".rzz";
        WriteFile(data.Path() + name, Concealed(OrientedPng(upright, orientation, orientation % 2 == 0)));
        files.push_back({"PNG eXIf orientation " + std::to_string(orientation), name});
    }

    TForm1 form(data.Path());
    form.SetWindowState(TWindowState::wsNormal);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    form.Widget()->resize(900, 700);
    form.WaitUntilShown();
    ASSERT_EQ(form.Pictures().Count(), static_cast<int>(files.size()));

    std::map<std::string, std::string> described;
    for (const TShownFile& f : files)
        described[data.Path() + f.name] = f.description;
    for (int shown = 0; shown < form.Pictures().Count(); ++shown) {
        const std::string what = described.at(form.Pictures().Get(form.Current()));
        SCOPED_TRACE(what);
        EXPECT_EQ(form.Image2.Picture().Width(), 160);
        EXPECT_EQ(form.Image2.Picture().Height(), 320);
        // The view is fitted to the upright picture: its long side stands.
        EXPECT_GT(form.Image2.Height(), form.Image2.Width() * 3 / 2);

        const QImage shot = form.Image2.Widget()->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_LT(GreyAt(shot, 0.1, 0.05), 60) << "the marked corner is not at the top left";
        EXPECT_GT(GreyAt(shot, 0.9, 0.05), 200) << "top right";
        EXPECT_GT(GreyAt(shot, 0.1, 0.95), 200) << "bottom left";
        EXPECT_GT(GreyAt(shot, 0.9, 0.95), 200) << "bottom right";
        form.btnNextClick(&form.btnNext);
        form.WaitUntilShown();
    }
}

}  // namespace
