// The PDF file that Print to File offers: named after the picture, in a folder that can be written.
#include "platform/printing/PrintFileName.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace {

struct TFileNameCase {
    const char* what;
    const char* picture;
    const char* documents;  // under the test's folder; "" for none named
    const char* expected;   // under the test's folder
};

void PrintTo(const TFileNameCase& c, std::ostream* os) { *os << c.what; }

class OfferedFile : public ::testing::TestWithParam<TFileNameCase> {};

TEST_P(OfferedFile, IsNamedAfterThePictureInAWritableFolder)
{
    const TFileNameCase& c = GetParam();
    TempFolder root;
    const std::string home = root.Path() + "home";
    // Every case gets the same tree: a home folder, home/Documents as a real folder, and
    // home/notes as a plain file, so the "documents a file" case names a path that exists but is
    // not a directory. "home/Dokumente" is never created.
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(root.Path() + "home/Documents");
    std::ofstream(root.Path() + "home/notes") << "a file, not a folder";
    // An empty documents entry is passed as "" rather than as the bare root path, which is how the
    // "no documents folder named" case reaches the home fallback.
    const std::string documents = *c.documents != '\0' ? root.Path() + c.documents : "";
    EXPECT_EQ(OfferedPdfFile(c.picture, documents, home), root.Path() + c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OfferedFile,
    ::testing::Values(
        TFileNameCase{"documents folder", "Page Three", "home/Documents", "home/Documents/Page Three.pdf"},
        TFileNameCase{"documents folder with a slash", "Castle", "home/Documents/", "home/Documents/Castle.pdf"},
        TFileNameCase{"no documents folder named", "Castle", "", "home/Castle.pdf"},
        TFileNameCase{"documents folder missing", "Castle", "home/Dokumente", "home/Castle.pdf"},
        TFileNameCase{"documents a file", "Castle", "home/notes", "home/Castle.pdf"},
        TFileNameCase{"picture without a name", "", "home/Documents", "home/Documents/print.pdf"},
        TFileNameCase{"dots kept", "Mr. Fox.v2", "home/Documents", "home/Documents/Mr. Fox.v2.pdf"}),
    [](const ::testing::TestParamInfo<TFileNameCase>& caseInfo) {
        // gtest test names allow only letters, digits and underscores, so every other character
        // becomes an underscore: "dots kept" turns into "dots_kept". The cast to unsigned char
        // keeps isalnum defined for bytes above 127.
        std::string name = caseInfo.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// These home paths are passed as given rather than built under a temporary folder. Both
// "/home/ann/", with its trailing slash, and the root "/" must give exactly one separator before
// the file name.
TEST(OfferedFileInHome, HomeWithATrailingSlashGivesOneSeparator)
{
    EXPECT_EQ(OfferedPdfFile("Castle", "", "/home/ann/"), "/home/ann/Castle.pdf");
    EXPECT_EQ(OfferedPdfFile("Castle", "", "/"), "/Castle.pdf");
}

}  // namespace
