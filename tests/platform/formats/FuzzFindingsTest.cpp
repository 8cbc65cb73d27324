// Inputs that fuzzing once found faults with, kept in tests/corpus/fuzz/TARGET: each reader must
// decode its own within the limits or refuse it with its clear error, never crash or hang.
#include "ReaderTestSupport.h"

#include "platform/base/Exceptions.h"
#include "platform/formats/Picture.h"
#include "platform/formats/PictureLimits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

struct TFindings {
    const char* target;  // the fuzz target, and the folder its findings are kept in
    const char* format;  // the reader it drives
};

class FuzzFindings : public ::testing::TestWithParam<TFindings> {};

TEST_P(FuzzFindings, DecodeOrAreRefusedClearly)
{
    const std::string folder = CorpusFile(std::string("fuzz/") + GetParam().target);
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << "missing fixture folder " << folder;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename() == "README.md")
            continue;
        SCOPED_TRACE(entry.path().string());
        const TBytes bytes = ReadFile(entry.path().string());
        TPicture picture;
        try {
            picture.LoadFromBytes(bytes, GetParam().format);
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(picture.Graphic(), nullptr) << "a refused file left a picture behind";
            EXPECT_NE(std::string(e.what()).find(": "), std::string::npos) << e.what();
            continue;
        }
        EXPECT_GT(picture.Width(), 0);
        EXPECT_GT(picture.Height(), 0);
        EXPECT_LE(static_cast<std::uint64_t>(picture.Width()) * static_cast<std::uint64_t>(picture.Height()),
                  kMaxPicturePixels);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzFindings,
                         ::testing::Values(TFindings{"fuzz_png", "png"}, TFindings{"fuzz_gif", "gif"},
                                           TFindings{"fuzz_jpg", "jpg"}),
                         [](const auto& entry) { return std::string(entry.param.target); });

}  // namespace
