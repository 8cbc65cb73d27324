// Fixtures for the picture readers' tests: files of the corpus in tests/corpus, pictures made on the spot by
// ImageMagick or written byte by byte (PNG chunks, GIF records, a DC-only JPEG), and pixel comparisons.
// Nothing here decodes: decoding is left to the readers under test and to ImageMagick as a reference.
#pragma once

#include "TestFiles.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <array>

#include <cstdint>
#include <string>
#include <vector>

using TBytes = std::vector<std::uint8_t>;
inline constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

std::string CorpusFile(const std::string& relative);  // a path under tests/corpus
// The regular files of a folder whose names end in suffix, sorted, as full paths. When there are none
// (the folder is missing), one path that does not exist, so that the test made of it fails.
std::vector<std::string> FilesIn(const std::string& folder, const std::string& suffix);
// A name fit for a gtest parameter: letters and digits, the rest as '_'.
std::string TestNameOf(const std::string& path);

// Runs ImageMagick's convert with args; returns its standard output, or fails the test.
QByteArray RunConvert(const QStringList& args);
// ImageMagick's decode of a file as 8-bit RGBA bytes, row after row.
TBytes ImageMagickRgba(const std::string& path);

// A picture as 8-bit RGBA, not premultiplied, with no padding between rows.
TBytes RgbaBytes(const QImage& image);
// The largest difference of any channel of any pixel; -1 when the sizes differ.
int LargestDifference(const TBytes& a, const TBytes& b);

// Peak resident memory of this process so far, in kilobytes.
long PeakMemoryKb();

// PNG written chunk by chunk: signature, IHDR, IDAT (zlib-compressed rows, filter bytes included), IEND.
TBytes PngChunk(const char type[4], const TBytes& data);
TBytes PngHeaderData(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType, int interlace = 0);
TBytes ZlibCompressed(const TBytes& data);
TBytes PngFile(const std::vector<TBytes>& chunks);  // signature followed by the chunks
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size);
std::size_t FindPngChunk(const TBytes& file, const char type[4]);  // offset of its length field, or npos

// A baseline JPEG of flat 8 x 8 blocks, each colour given by its component samples (1, 3 or 4
// components, no subsampling, quantisation 1: every sample decodes exactly). blocks holds
// columns x rows colours; with adobeTransform >= 0 an Adobe marker with that transform is written.
struct TJpegBlockPicture {
    int columns = 1;
    int rows = 1;
    int components = 1;
    std::vector<std::vector<int>> blocks;  // one entry of `components` samples (0..255) a block
    int adobeTransform = -1;
    int width = 0;   // in pixels, at most columns * 8 and more than (columns - 1) * 8; 0 for columns * 8
    int height = 0;  // likewise for rows
};
TBytes DcOnlyJpeg(const TJpegBlockPicture& picture);

// Offset of the first marker 0xFF code in a JPEG, or npos.
std::size_t FindJpegMarker(const TBytes& file, std::uint8_t code);

// A GIF written record by record. Colour tables are padded to a power of two; the pixels are coded
// as LZW literals only (a clear code before the table would widen the codes), which any decoder reads.
using TColour = std::array<std::uint8_t, 3>;
struct TGifFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;       // width x height, row after row from the top
    bool interlaced = false;                 // rows stored in the four interlace passes
    std::vector<TColour> localColours = {};  // empty: the frame uses the global table
    int transparent = -1;                    // written in a Graphics Control Extension when >= 0
};
TBytes GifOf(int screenWidth, int screenHeight, const std::vector<TColour>& globalColours,
             const std::vector<TGifFrame>& frames, int background = 0);

// What a GIF file's records say, read without decoding any pixels.
struct TGifOutline {
    int screenWidth = 0;
    int screenHeight = 0;
    bool globalTable = false;
    std::size_t globalTableOffset = 0;  // of its first byte
    int frames = 0;
    // of the first frame:
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    bool localTable = false;
    int transparent = -1;
    std::size_t descriptorOffset = 0;  // of its ',' introducer
};
TGifOutline OutlineOf(const TBytes& gif);
