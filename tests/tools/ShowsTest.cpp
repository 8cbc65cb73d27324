// What add puts into a Data folder, the program shows: the main window built on that folder starts
// with the splash picture and steps through every added one at its own size.
#include "ToolRun.h"

#include "PictureFixtures.h"
#include "app/UMain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

TEST(AddedPictures, TheProgramShowsThem)
{
    TempFolder work;
    const std::string data = work.Path() + "Data/";
    std::filesystem::create_directories(data);
    WriteFile(work.Path() + "front.jpg", MakePicture(61, 43, "jpg"));
    WriteFile(work.Path() + "cat.png", MakePicture(50, 40, "png"));
    WriteFile(work.Path() + "hen.gif", MakePicture(33, 27, "gif"));
    WriteFile(work.Path() + "owl.jpeg", MakePicture(70, 20, "jpg"));
    ASSERT_EQ(RunTool(work.Path(), {"add", "--data", "Data", "--splash", "front.jpg"}).exitCode, 0);
    ASSERT_EQ(RunTool(work.Path(), {"add", "--data", "Data", "cat.png", "hen.gif", "owl.jpeg"}).exitCode, 0);
    const std::map<std::string, std::pair<int, int>> sizes = {{data + "Splashscreen.rzz", {61, 43}},
                                                              {data + "cat.rzz", {50, 40}},
                                                              {data + "hen.rzz", {33, 27}},
                                                              {data + "owl.rzz", {70, 20}}};

    TForm1 form(data);
    ASSERT_EQ(form.Pictures().Count(), 4);
    EXPECT_EQ(form.Pictures().Get(0), data + "Splashscreen.rzz");
    for (int i = 0; i < form.Pictures().Count(); ++i) {
        ASSERT_EQ(form.Current(), i);
        const std::pair<int, int> shown = {form.Image2.Picture().Width(), form.Image2.Picture().Height()};
        EXPECT_EQ(shown, sizes.at(form.Pictures().Get(i))) << form.Pictures().Get(i);
        form.btnNextClick(&form.btnNext);
        form.WaitUntilShown();
    }
}

}  // namespace
