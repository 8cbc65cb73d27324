// Every reader, offered each damaged file of its format, raises an error naming the format and keeps
// the picture it held: a damaged file in the collection never blanks or changes what is on show.
#include "DamagedFiles.h"

#include "platform/base/Exceptions.h"
#include "platform/pixels/Graphic.h"
#include "platform/formats/PictureFormats.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

namespace {

struct TDamageCase {
    const TDamagedFormat* format;
    const TDamagedFile* file;
};

// Lets the test's output name a failing case by its format and symptom, for example "gif
// bad-signature", rather than by the bytes of two pointers.
void PrintTo(const TDamageCase& c, std::ostream* out) { *out << c.format->extension << ' ' << c.file->name; }

std::vector<TDamageCase> DamageCases()
{
    // The vector is static so that the format and file addresses stored in each case stay valid
    // after this function returns, for as long as the test suite holds the cases; a local vector
    // would leave them pointing at freed storage.
    static const std::vector<TDamagedFormat> formats = {DamagedPngs(), DamagedGifs(), DamagedJpegs()};
    std::vector<TDamageCase> cases;
    for (const TDamagedFormat& format : formats)
        for (const TDamagedFile& file : format.files)
            cases.push_back({&format, &file});
    return cases;
}

class DamagedFile : public ::testing::TestWithParam<TDamageCase> {};

TEST_P(DamagedFile, RaisesAndKeepsThePreviousPicture)
{
    const TDamagedFormat& format = *GetParam().format;
    const TPictureFormat* registered = FindPictureFormat(format.extension);
    ASSERT_NE(registered, nullptr) << format.extension;
    const std::unique_ptr<TGraphic> picture = registered->create();
    // The reader first holds the format's small good picture, so that the test can show a failed
    // load leaves it unchanged.
    picture->LoadFromBytes(format.previous());
    const QImage before = picture->Pixels();
    ASSERT_FALSE(before.isNull());

    try {
        picture->LoadFromBytes(GetParam().file->make());
        ADD_FAILURE() << "a damaged file was accepted";
    } catch (const EInvalidGraphic& e) {
        // rfind with a start of 0 only matches at position 0, so this checks that the message
        // begins with the format's prefix, such as "GIF: ".
        EXPECT_EQ(std::string(e.what()).rfind(format.errorPrefix, 0), 0u) << e.what();
    }
    // Runs whether or not the load threw: the size and every pixel must equal those of the picture
    // held before.
    EXPECT_EQ(picture->Width(), before.width());
    EXPECT_EQ(picture->Height(), before.height());
    EXPECT_TRUE(picture->Pixels() == before);
}

INSTANTIATE_TEST_SUITE_P(Written, DamagedFile, ::testing::ValuesIn(DamageCases()), [](const auto& entry) {
    std::string name = std::string(entry.param.format->extension) + "_" + entry.param.file->name;
    // Test names may hold only letters, digits and underscores, so "bad-signature" under "gif"
    // becomes "gif_bad_signature".
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

}  // namespace
