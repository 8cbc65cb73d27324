// Reading one concealed picture file into a picture control: what the control holds afterwards,
// its transparent display, the error raised, and the data folder left exactly as it was.
#include "TestFiles.h"
#include "Unprivileged.h"

#include "platform/base/Exceptions.h"
#include "platform/files/FileSystem.h"
#include "platform/window/Form.h"
#include "platform/pixels/Graphic.h"
#include "platform/window/Image.h"
#include "store/Concealment.h"
#include "store/PictureView.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The picture the control holds before the read: no reader made it, so it shows when it is kept.
class TStandIn final : public TGraphicOf<TStandIn> {
public:
    TStandIn(int width, int height) { SetPixels(QImage(width, height, QImage::Format_Grayscale8)); }
    void LoadFromBytes(std::span<const std::uint8_t>) override { throw EInvalidGraphic("stand-in"); }
    const char* FormatName() const override { return "stand-in"; }
};

// Qt encodes a solid colour image with a white top-left pixel. If Qt has no writer for the format,
// the EXPECT marks the test failed but the function still returns whatever bytes were written,
// possibly none.
Bytes Encoded(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 60, 90));
    image.setPixelColor(0, 0, Qt::white);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return Bytes(encoded.begin(), encoded.end());
}

Bytes Png(int width, int height) { return Encoded(width, height, "PNG"); }
Bytes Jpeg(int width, int height) { return Encoded(width, height, "JPEG"); }

// Qt writes no GIF; ImageMagick does.
Bytes Gif(int width, int height)
{
    // The GIF is written inside a scratch folder that lives only for this call, and ReadFile
    // copies its bytes out before the folder is removed. The fill colour and white corner match
    // those Encoded draws.
    TempFolder scratch;
    const std::string path = scratch.Path() + "made.gif";
    const std::string command = "/usr/bin/convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                                " xc:'#1e3c5a' -fill white -draw 'point 0,0' '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadFile(path);
}

// Takes the bytes by value, so concealing works on a copy and the caller's plain bytes stay
// unchanged.
Bytes Concealed(Bytes bytes)
{
    ToggleConcealment(std::span<std::uint8_t>(bytes));
    return bytes;
}

constexpr int kPreviousWidth = 7;
constexpr int kPreviousHeight = 5;

// Rows use positional aggregate initialisation, so the trailing flags are left out wherever they
// stay false.
struct ReadCase {
    const char* title;
    // Makes the fixture in folder and returns the path to read.
    std::function<std::string(const std::string& folder)> make;
    const char* format;  // the reader that must have made the picture; nullptr: the old one is kept
    int width = 0;
    int height = 0;
    bool transparentBefore = false;
    bool transparentAfter = false;
    bool raisesReadBeyondEnd = false;
    bool needsUnprivilegedUser = false;  // root reads files whatever their permissions say
};

// Failure messages name the row rather than dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.title; }

// Writes the bytes under folder and returns the path a row reads. The path-building repeats
// WriteFile's, so callers can make the file and take its path in one expression.
std::string File(const std::string& folder, const std::string& name, const Bytes& bytes)
{
    WriteFile(folder + name, bytes);
    return folder + name;
}

// Every name in the folder and, for files, every byte: what the read must leave as it found.
std::map<std::string, Bytes> Snapshot(const std::string& folder)
{
    // lstat keeps links unfollowed, so a dangling link is recorded by name with empty bytes.
    // Folders and unreadable files are also recorded with empty bytes, and any name added or
    // removed still changes the map.
    std::map<std::string, Bytes> snapshot;
    for (const std::string& name : DirectoryOrder(folder)) {
        struct stat info {};
        const bool readable = ::lstat((folder + name).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                              ::access((folder + name).c_str(), R_OK) == 0;
        snapshot[name] = readable ? ReadFile(folder + name) : Bytes();
    }
    return snapshot;
}

class ReadPictureFileTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadPictureFileTest, HoldsTheRightPictureAndLeavesTheFolderAsItWas)
{
    const ReadCase& c = GetParam();
    TempFolder scratch;
    const std::string P = c.make(scratch.Path());
    // The folder snapshotted is the one holding P. For the read-only case that is the locked
    // subfolder, not the scratch root.
    const std::string folder = ExtractFilePath(P);
    const std::map<std::string, Bytes> before = Snapshot(folder);

    TForm form;
    TImage view(&form);
    view.Picture().Assign(TStandIn(kPreviousWidth, kPreviousHeight));
    view.SetTransparent(c.transparentBefore);

    if (c.needsUnprivilegedUser) {
        // Root reads files whatever their permissions say: the read runs as an ordinary user, who
        // must be left with the previous picture and no error.
        OpenToEveryone(scratch.Path());
        // The lambda reports back as an int: 1 when the read threw, 2 when the picture or
        // transparency changed, 0 otherwise.
        const int outcome = RunUnprivileged([&] {
            try {
                ReadPictureFile(P, view);
            } catch (...) {
                return 1;
            }
            const bool kept = view.Picture().Graphic() != nullptr &&
                              std::string(view.Picture().Graphic()->FormatName()) == "stand-in" &&
                              view.Picture().Width() == kPreviousWidth && view.Picture().Height() == kPreviousHeight;
            return kept && view.Transparent() == c.transparentAfter ? 0 : 2;
        });
        EXPECT_EQ(outcome, 0) << "1: an error was raised, 2: the view changed";
        EXPECT_EQ(Snapshot(folder), before);
        // Returning here skips the checks below, which would otherwise run as the privileged user
        // that can read the file.
        return;
    }

    // The message must be exactly the path followed by ": Read beyond end of file". This holds for
    // the empty and five-byte files, whereas eleven bytes of non-picture data raise nothing.
    if (c.raisesReadBeyondEnd) {
        try {
            ReadPictureFile(P, view);
            ADD_FAILURE() << "no error raised";
        } catch (const EInOutError& e) {
            EXPECT_EQ(std::string(e.what()), P + ": Read beyond end of file");
        }
    } else {
        EXPECT_NO_THROW(ReadPictureFile(P, view));
    }

    ASSERT_NE(view.Picture().Graphic(), nullptr);
    if (c.format != nullptr) {
        EXPECT_STREQ(view.Picture().Graphic()->FormatName(), c.format);
        EXPECT_EQ(view.Picture().Width(), c.width);
        EXPECT_EQ(view.Picture().Height(), c.height);
    } else {
        EXPECT_STREQ(view.Picture().Graphic()->FormatName(), "stand-in") << "the previous picture was replaced";
        EXPECT_EQ(view.Picture().Width(), kPreviousWidth);
        EXPECT_EQ(view.Picture().Height(), kPreviousHeight);
    }
    EXPECT_EQ(view.Transparent(), c.transparentAfter);
    EXPECT_EQ(Snapshot(folder), before);
}

// The file is written before the chmod to 0555, because once the folder is read-only no new entry
// can be created in it.
std::string InReadOnlyFolder(const std::string& folder, const Bytes& bytes)
{
    const std::string locked = folder + "locked/";
    MakeFolder(locked);
    std::string path = File(locked, "picture.rzz", bytes);
    EXPECT_EQ(::chmod(locked.c_str(), 0555), 0);
    return path;
}

INSTANTIATE_TEST_SUITE_P(Files, ReadPictureFileTest, ::testing::Values(
    ReadCase{"ConcealedPng",
             [](const std::string& f) { return File(f, "p.rzz", Concealed(Png(4, 3))); },
             "PNG", 4, 3, false, false},
    ReadCase{"ConcealedPngLeavesTransparentOn",
             [](const std::string& f) { return File(f, "p.rzz", Concealed(Png(4, 3))); },
             "PNG", 4, 3, true, true},
    ReadCase{"ConcealedGifSwitchesTransparentOn",
             [](const std::string& f) { return File(f, "g.rzz", Concealed(Gif(5, 2))); },
             "GIF", 5, 2, false, true},
    ReadCase{"ConcealedJpegSwitchesTransparentOn",
             [](const std::string& f) { return File(f, "j.rzz", Concealed(Jpeg(6, 4))); },
             "JPEG", 6, 4, false, true},
    ReadCase{"PlainPngNamedRzzIsRefused",
             [](const std::string& f) { return File(f, "plain.rzz", Png(4, 3)); },
             nullptr, 0, 0, false, false},
    ReadCase{"ElevenBytesOfNoPictureAreRefusedQuietly",
             [](const std::string& f) { return File(f, "eleven.rzz", CountingBytes(11)); },
             nullptr, 0, 0, true, true},
    ReadCase{"EmptyFileRaises",
             [](const std::string& f) { return File(f, "empty.rzz", {}); },
             nullptr, 0, 0, false, false, true},
    ReadCase{"FiveByteFileRaises",
             [](const std::string& f) { return File(f, "five.rzz", CountingBytes(5)); },
             nullptr, 0, 0, true, true, true},
    ReadCase{"UnreadableFileKeepsThePicture",
             [](const std::string& f) {
                 // Mode 0 denies reading only to an ordinary user, so this row sets
                 // needsUnprivilegedUser.
                 std::string path = File(f, "secret.rzz", Concealed(Png(4, 3)));
                 EXPECT_EQ(::chmod(path.c_str(), 0), 0);
                 return path;
             },
             nullptr, 0, 0, false, false, false, true},
    ReadCase{"FolderNamedRzzKeepsThePicture",
             [](const std::string& f) {
                 MakeFolder(f + "y.rzz");
                 return f + "y.rzz";
             },
             nullptr, 0, 0, false, false},
    ReadCase{"DanglingLinkKeepsThePicture",
             [](const std::string& f) {
                 // The link points at a name that is never created, so the path exists as an entry
                 // but cannot be opened.
                 EXPECT_EQ(::symlink("gone.rzz", (f + "link.rzz").c_str()), 0);
                 return f + "link.rzz";
             },
             nullptr, 0, 0, false, false},
    ReadCase{"MissingFileKeepsThePicture",
             [](const std::string& f) { return f + "missing.rzz"; },
             nullptr, 0, 0, false, false},
    ReadCase{"ReadOnlyFileIsShown",
             [](const std::string& f) {
                 std::string path = File(f, "ro.rzz", Concealed(Png(4, 3)));
                 EXPECT_EQ(::chmod(path.c_str(), 0444), 0);
                 return path;
             },
             "PNG", 4, 3, false, false},
    ReadCase{"FileInReadOnlyFolderIsShown",
             [](const std::string& f) { return InReadOnlyFolder(f, Concealed(Gif(5, 2))); },
             "GIF", 5, 2, false, true},
    // Files bearing the names a rename-based reader would give P must not be read instead of P.
    ReadCase{"NeighboursWithPictureNamesAreNotRead",
             [](const std::string& f) {
                 // The neighbours hold plain pictures of other sizes. If the reader opened any of
                 // them instead of x.rzz, the expected JPEG at 6x4 would not match.
                 File(f, "x.png", Png(8, 8));
                 File(f, "x.gif", Gif(9, 9));
                 File(f, "x.jpg", Jpeg(10, 10));
                 return File(f, "x.rzz", Concealed(Jpeg(6, 4)));
             },
             "JPEG", 6, 4, false, true}),
    [](const ::testing::TestParamInfo<ReadCase>& row) { return std::string(row.param.title); });

// The name a screen reader gives the view: the picture on show, by its file name without ".rzz".
struct NameCase {
    // The name is taken from this file name, so case and repeated extensions are exercised through
    // it.
    const char* file;
    std::function<Bytes()> bytes;
    // The sentinel "Before" is set on the view before the read. When the read shows nothing new,
    // it must survive.
    const char* expectedName;  // "Before": the name of the picture shown before stays
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.file; }

class ViewNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ViewNameTest, IsThePictureOnShow)
{
    const NameCase& c = GetParam();
    TempFolder scratch;
    const std::string P = File(scratch.Path(), c.file, c.bytes());
    TForm form;
    TImage view(&form);
    // Checked before the sentinel is set: a fresh view starts with an empty name.
    EXPECT_EQ(view.AccessibleName(), "") << "no name while nothing is shown";
    view.SetAccessibleName("Before");
    // Only the short-file error is swallowed here. Any other exception escapes and fails the test.
    try {
        ReadPictureFile(P, view);
    } catch (const EInOutError&) {
        // a file too short to read: the view is left as it was
    }
    EXPECT_EQ(view.AccessibleName(), c.expectedName);
}

// With no name generator, gtest numbers the rows, and PrintTo shows the file name in failure
// messages. "Sea Horse.RZZ" shows an upper-case extension is also removed, and "castle.rzz.rzz"
// shows that only the last ".rzz" goes.
INSTANTIATE_TEST_SUITE_P(
    Files, ViewNameTest,
    ::testing::Values(NameCase{"Castle.rzz", [] { return Concealed(Png(4, 3)); }, "Castle"},
                      NameCase{"Sea Horse.RZZ", [] { return Concealed(Gif(5, 2)); }, "Sea Horse"},
                      NameCase{"Splashscreen.rzz", [] { return Concealed(Jpeg(6, 4)); }, "Splashscreen"},
                      NameCase{"castle.rzz.rzz", [] { return Concealed(Png(4, 3)); }, "castle.rzz"},
                      NameCase{"Plain.rzz", [] { return Png(4, 3); }, "Before"},
                      NameCase{"Short.rzz", [] { return CountingBytes(5); }, "Before"}));

}  // namespace
