/*
 * Builds the inputs and reference data for picture-reader tests: corpus paths and gtest names,
 * reference RGBA decodes from ImageMagick's convert run through a shell pipe, and pixel and memory
 * measurements. It also writes PNG, baseline JPEG and GIF files byte by byte from small
 * descriptions, so a test can feed a reader an exact file or patch one field. FindPngChunk,
 * FindJpegMarker and OutlineOf walk those files back to locate a record. Every builder returns a
 * fresh TBytes and shares no state with the others.
 */
#include "ReaderTestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

// Only joins strings under the source tree named by FRIMBLE_SOURCE_DIR; whether the file exists is
// not checked.
std::string CorpusFile(const std::string& relative)
{
    return std::string(FRIMBLE_SOURCE_DIR) + "/tests/corpus/" + relative;
}

std::vector<std::string> FilesIn(const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> paths;
    std::error_code error;
    // The error_code overload turns a missing folder into an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            paths.push_back(entry.path().string());
    }
    // Directory order is unspecified, so sorting keeps the order of the cases and their names the
    // same from run to run.
    std::sort(paths.begin(), paths.end());
    // A missing or emptied folder still makes one case, which fails on reading it.
    if (paths.empty())
        paths.push_back(folder + "/no-files-ending-in" + suffix);
    return paths;
}

std::string TestNameOf(const std::string& path)
{
    // Joins the parent folder's name and the file's stem, so "corpus/png/small-1.png" becomes
    // "png_small_1", and two folders holding the same file name still give different test names.
    std::string name = std::filesystem::path(path).parent_path().filename().string() + "_" +
                       std::filesystem::path(path).stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

namespace {

// Wraps the argument in single quotes and writes each embedded quote as '\'' (close, escaped
// quote, reopen), so "it's" becomes 'it'\''s' and reaches convert as one word.
std::string ShellQuoted(const QString& argument)
{
    std::string quoted = "'";
    for (char c : argument.toStdString()) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

}  // namespace

QByteArray RunConvert(const QStringList& args)
{
    // ImageMagick itself, not a stand-in that may come first on the PATH.
    std::string command = "/usr/bin/convert";
    for (const QString& argument : args)
        command += " " + ShellQuoted(argument);
    QByteArray output;
    // popen runs the command through the shell, which is why every argument is quoted first.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return output;
    }
    char buffer[65536];
    std::size_t count = 0;
    // Reads to end of file in 64 KiB pieces, so an output of any size ends up whole in output.
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, static_cast<qsizetype>(count));
    // A non-zero exit status only records a gtest failure; whatever was read is still returned.
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << command;
    return output;
}

TBytes ImageMagickRgba(const std::string& path)
{
    // "-set colorspace sRGB" takes the samples as they are stored: a file with gAMA 1.0 (PngSuite's
    // basic pictures have one) would otherwise be converted from linear light on the way out.
    const QByteArray rgba =
        RunConvert({QString::fromStdString(path), "-set", "colorspace", "sRGB", "-depth", "8", "rgba:-"});
    return TBytes(rgba.begin(), rgba.end());
}

TBytes RgbaBytes(const QImage& image)
{
    // Converting first makes every source format yield four bytes per pixel in R, G, B, A order.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    TBytes bytes;
    bytes.reserve(static_cast<std::size_t>(rgba.width()) * static_cast<std::size_t>(rgba.height()) * 4);
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* row = rgba.constScanLine(y);
        // Copies exactly 4 × width bytes of each scan line, so nothing beyond the pixels is kept
        // whatever the line stride is.
        bytes.insert(bytes.end(), row, row + std::size_t{4} * static_cast<std::size_t>(rgba.width()));
    }
    return bytes;
}

// Compares byte by byte, so a 10 against a 250 in any channel gives 240; two empty buffers give 0.
int LargestDifference(const TBytes& a, const TBytes& b)
{
    if (a.size() != b.size())
        return -1;
    int largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(int{a[i]} - int{b[i]}));
    return largest;
}

long PeakMemoryKb()
{
    // Zero-initialised, so a failing getrusage makes the function return 0.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size)
{
    // Starts from all ones and inverts at the end, as the PNG chunk CRC requires.
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

namespace {

void PutBigEndian32(TBytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutBigEndian16(TBytes& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

}  // namespace

TBytes PngChunk(const char type[4], const TBytes& data)
{
    TBytes chunk;
    PutBigEndian32(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length field, hence the four bytes skipped.
    PutBigEndian32(chunk, Crc32(chunk.data() + 4, chunk.size() - 4));
    return chunk;
}

// Lays out IHDR's 13 data bytes: width and height big-endian, then depth, colour type,
// compression, filter and interlace.
TBytes PngHeaderData(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType, int interlace)
{
    TBytes data;
    PutBigEndian32(data, width);
    PutBigEndian32(data, height);
    data.push_back(static_cast<std::uint8_t>(bitDepth));
    data.push_back(static_cast<std::uint8_t>(colourType));
    data.push_back(0);  // deflate
    data.push_back(0);  // adaptive filtering
    data.push_back(static_cast<std::uint8_t>(interlace));
    return data;
}

TBytes ZlibCompressed(const TBytes& data)
{
    // qCompress puts the uncompressed length in front of a plain zlib stream.
    const QByteArray compressed =
        qCompress(reinterpret_cast<const uchar*>(data.data()), static_cast<qsizetype>(data.size()), 9);
    // Dropping the 4-byte length prefix leaves the bare zlib stream that IDAT holds.
    return TBytes(compressed.begin() + 4, compressed.end());
}

TBytes PngFile(const std::vector<TBytes>& chunks)
{
    TBytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (const TBytes& chunk : chunks)
        file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

std::size_t FindPngChunk(const TBytes& file, const char type[4])
{
    // Starts past the 8-byte signature. Each chunk takes 12 bytes plus its data, so an IHDR of
    // length 13 at offset 8 puts the next chunk at 33.
    std::size_t offset = 8;
    // The loop needs 8 bytes left so that the length and the type compared below are both inside
    // the file.
    while (offset + 8 <= file.size()) {
        const std::uint32_t length = (std::uint32_t{file[offset]} << 24) | (std::uint32_t{file[offset + 1]} << 16) |
                                     (std::uint32_t{file[offset + 2]} << 8) | file[offset + 3];
        if (std::memcmp(file.data() + offset + 4, type, 4) == 0)
            return offset;
        offset += 12 + std::size_t{length};
    }
    return kNotFound;
}

namespace {

// bits holds the code right-aligned; length is how many of its low bits are written.
struct THuffmanCode {
    unsigned bits = 0;
    int length = 0;
};

// Writes entropy-coded bits most significant first, stuffing a zero byte after each 0xFF.
class TBitWriter {
public:
    explicit TBitWriter(TBytes& out) : out_(out) {}

    // Writes the low count bits of bits, highest first, emitting each byte as soon as it has 8
    // bits.
    void Put(unsigned bits, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            byte_ = static_cast<unsigned>((byte_ << 1) | ((bits >> i) & 1u));
            if (++filled_ == 8)
                Emit();
        }
    }
    void Finish()  // pads the last byte with ones
    {
        while (filled_ != 0)
            Put(1, 1);
    }

private:
    void Emit()
    {
        out_.push_back(static_cast<std::uint8_t>(byte_));
        if (byte_ == 0xff)
            out_.push_back(0);
        byte_ = 0;
        filled_ = 0;
    }

    TBytes& out_;
    // byte_ collects pending bits and filled_ counts them, always below 8 between calls.
    unsigned byte_ = 0;
    int filled_ = 0;
};

// The usual luminance DC table: how many codes of each length 1..16, for categories 0..11.
constexpr std::uint8_t kDcCodeCounts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};

// Assigns canonical codes: a code value is counted up within one length and shifted left at each
// longer length. Category 0 gets "00", categories 1 to 5 get "010" to "110", and category 6 gets
// "1110".
std::vector<THuffmanCode> DcCodes()
{
    std::vector<THuffmanCode> codes(12);
    unsigned code = 0;
    int category = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < kDcCodeCounts[length - 1]; ++i)
            codes[static_cast<std::size_t>(category++)] = {code++, length};
        code <<= 1;
    }
    return codes;
}

// The segment length counts its own two bytes and the payload, not the 0xFF marker pair.
void PutMarker(TBytes& out, std::uint8_t code, const TBytes& data)
{
    out.push_back(0xff);
    out.push_back(code);
    PutBigEndian16(out, static_cast<unsigned>(data.size() + 2));
    out.insert(out.end(), data.begin(), data.end());
}

}  // namespace

TBytes DcOnlyJpeg(const TJpegBlockPicture& picture)
{
    // A width of 0 means whole blocks; a smaller width lets the last column of blocks be cropped.
    const int width = picture.width > 0 ? picture.width : picture.columns * 8;
    const int height = picture.height > 0 ? picture.height : picture.rows * 8;
    TBytes out = {0xff, 0xd8};
    // APP14 payload: "Adobe", version 100, two zero flag words, then the transform byte.
    if (picture.adobeTransform >= 0)
        PutMarker(out, 0xee,
                  {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, static_cast<std::uint8_t>(picture.adobeTransform)});
    // DQT: table 0 of 8-bit precision with all 64 entries 1, so dequantisation leaves every
    // coefficient as coded.
    TBytes quantisation = {0};
    quantisation.insert(quantisation.end(), 64, 1);
    PutMarker(out, 0xdb, quantisation);

    // SOF0 with 8-bit samples; each component gets id c + 1, sampling 1 × 1 and quantisation table
    // 0.
    TBytes frame = {8};
    PutBigEndian16(frame, static_cast<unsigned>(height));
    PutBigEndian16(frame, static_cast<unsigned>(width));
    frame.push_back(static_cast<std::uint8_t>(picture.components));
    for (int c = 0; c < picture.components; ++c)
        frame.insert(frame.end(), {static_cast<std::uint8_t>(c + 1), 0x11, 0});
    PutMarker(out, 0xc0, frame);

    TBytes tables = {0x00};  // DC table 0
    tables.insert(tables.end(), std::begin(kDcCodeCounts), std::end(kDcCodeCounts));
    for (std::uint8_t category = 0; category < 12; ++category)
        tables.push_back(category);
    tables.push_back(0x10);  // AC table 0: end-of-block alone, code "0"
    tables.push_back(1);
    tables.insert(tables.end(), 15, 0);
    tables.push_back(0x00);
    PutMarker(out, 0xc4, tables);

    // SOS: every component uses DC and AC table 0, then spectral range 0 to 63 and no successive
    // approximation.
    TBytes scan = {static_cast<std::uint8_t>(picture.components)};
    for (int c = 0; c < picture.components; ++c)
        scan.insert(scan.end(), {static_cast<std::uint8_t>(c + 1), 0x00});
    scan.insert(scan.end(), {0, 63, 0});
    PutMarker(out, 0xda, scan);

    const std::vector<THuffmanCode> dc = DcCodes();
    // The DC predictor is kept per component and starts at 0. With no subsampling each MCU holds
    // one block of every component, so blocks are coded in this interleaved order.
    std::vector<int> previous(static_cast<std::size_t>(picture.components), 0);
    TBitWriter bits(out);
    // Each entry of blocks must hold at least components samples, because block[c] is read without
    // a check.
    for (const std::vector<int>& block : picture.blocks) {
        for (int c = 0; c < picture.components; ++c) {
            // A flat block of value v has the DC coefficient 8 (v - 128).
            const int coefficient = 8 * (block[static_cast<std::size_t>(c)] - 128);
            const int difference = coefficient - previous[static_cast<std::size_t>(c)];
            previous[static_cast<std::size_t>(c)] = coefficient;
            int category = 0;
            // Finds the number of bits in |difference|: 5 gives category 3, and 0 gives category 0
            // with no extra bits.
            while ((std::abs(difference) >> category) != 0)
                ++category;
            bits.Put(dc[static_cast<std::size_t>(category)].bits, dc[static_cast<std::size_t>(category)].length);
            if (category > 0)
                bits.Put(static_cast<unsigned>(difference >= 0 ? difference : difference + (1 << category) - 1),
                         category);
            bits.Put(0, 1);  // end of block: every AC coefficient is zero
        }
    }
    bits.Finish();
    out.insert(out.end(), {0xff, 0xd9});
    return out;
}

std::size_t FindJpegMarker(const TBytes& file, std::uint8_t code)
{
    // Returns the first 0xFF followed by code anywhere in the bytes, including inside a segment's
    // payload.
    for (std::size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xff && file[i + 1] == code)
            return i;
    return kNotFound;
}

namespace {

void PutLittleEndian16(TBytes& out, int value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Bits a colour table of count entries needs: its size is 2 to the power of this, at least 2.
int TableBits(std::size_t count)
{
    // Gives the smallest power of two that holds count entries, but never less than 2^1: 3 colours
    // give 2 bits, while 0 or 1 give 1 bit.
    int bits = 1;
    while ((std::size_t{1} << bits) < count)
        ++bits;
    return bits;
}

void PutColourTable(TBytes& out, const std::vector<TColour>& colours)
{
    // Pads with black to the power-of-two size the flags will announce: 5 colours are written as 8
    // entries.
    const std::size_t size = std::size_t{1} << TableBits(colours.size());
    for (std::size_t i = 0; i < size; ++i) {
        const TColour c = i < colours.size() ? colours[i] : TColour{0, 0, 0};
        out.insert(out.end(), c.begin(), c.end());
    }
}

// Nine-bit LZW codes for 8-bit literals, packed least significant bit first, in sub-blocks.
void PutLiteralLzw(TBytes& out, const std::vector<std::uint8_t>& indices)
{
    constexpr unsigned kClear = 256;
    constexpr unsigned kEnd = 257;
    TBytes packed;
    std::uint32_t accumulator = 0;
    int filled = 0;
    // Packs 9-bit codes least significant bit first. After the first code, 8 bits go out as a byte
    // and 1 bit waits for the next code.
    const auto put = [&](unsigned code) {
        accumulator |= code << filled;
        filled += 9;
        while (filled >= 8) {
            packed.push_back(static_cast<std::uint8_t>(accumulator));
            accumulator >>= 8;
            filled -= 8;
        }
    };
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // With a minimum code size of 8, clear is 256, end is 257, and each code after the first
        // adds one table entry from 258 on. About 100 literals per clear keep the table near 357
        // entries, well short of 512, where a decoder would widen codes to 10 bits.
        if (i % 100 == 0)
            put(kClear);  // long before the table would need ten-bit codes
        put(indices[i]);
    }
    put(kEnd);
    if (filled > 0)
        packed.push_back(static_cast<std::uint8_t>(accumulator));

    out.push_back(8);  // minimum code size
    // Splits the data into sub-blocks of at most 255 bytes, each led by its count; the zero pushed
    // below ends the image data.
    for (std::size_t i = 0; i < packed.size(); i += 255) {
        const std::size_t count = std::min<std::size_t>(255, packed.size() - i);
        out.push_back(static_cast<std::uint8_t>(count));
        out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(i),
                   packed.begin() + static_cast<std::ptrdiff_t>(i + count));
    }
    out.push_back(0);
}

}  // namespace

TBytes GifOf(int screenWidth, int screenHeight, const std::vector<TColour>& globalColours,
             const std::vector<TGifFrame>& frames, int background)
{
    TBytes out = {'G', 'I', 'F', '8', '9', 'a'};
    PutLittleEndian16(out, screenWidth);
    PutLittleEndian16(out, screenHeight);
    // 0x70 sets a colour resolution of 8 bits and no global table. With a table, 0xf0 adds its
    // flag, and the low 3 bits hold TableBits − 1, from which a reader computes 2 << n entries.
    out.push_back(globalColours.empty() ? 0x70
                                        : static_cast<std::uint8_t>(0xf0 | (TableBits(globalColours.size()) - 1)));
    out.push_back(static_cast<std::uint8_t>(background));
    out.push_back(0);
    if (!globalColours.empty())
        PutColourTable(out, globalColours);

    for (const TGifFrame& frame : frames) {
        if (frame.transparent >= 0)
            out.insert(out.end(), {0x21, 0xf9, 4, 0x01, 0, 0, static_cast<std::uint8_t>(frame.transparent), 0});
        out.push_back(',');
        PutLittleEndian16(out, frame.left);
        PutLittleEndian16(out, frame.top);
        PutLittleEndian16(out, frame.width);
        PutLittleEndian16(out, frame.height);
        // frame.indices must hold width × height entries, because putRow reads whole rows without
        // a check.
        std::uint8_t flags = frame.interlaced ? 0x40 : 0;
        if (!frame.localColours.empty())
            flags = static_cast<std::uint8_t>(flags | 0x80 | (TableBits(frame.localColours.size()) - 1));
        out.push_back(flags);
        if (!frame.localColours.empty())
            PutColourTable(out, frame.localColours);

        std::vector<std::uint8_t> stored;
        const auto putRow = [&](int y) {
            const auto begin = frame.indices.begin() + static_cast<std::ptrdiff_t>(y) * frame.width;
            stored.insert(stored.end(), begin, begin + frame.width);
        };
        // Rows are stored in the four interlace passes: for a height of 5 the order is 0, 4, 2, 1,
        // 3.
        if (frame.interlaced) {
            for (int y = 0; y < frame.height; y += 8)
                putRow(y);
            for (int y = 4; y < frame.height; y += 8)
                putRow(y);
            for (int y = 2; y < frame.height; y += 4)
                putRow(y);
            for (int y = 1; y < frame.height; y += 2)
                putRow(y);
        } else {
            for (int y = 0; y < frame.height; ++y)
                putRow(y);
        }
        PutLiteralLzw(out, stored);
    }
    out.push_back(';');
    return out;
}

TGifOutline OutlineOf(const TBytes& gif)
{
    TGifOutline outline;
    if (gif.size() < 13)
        return outline;
    // GIF's 16-bit fields are little-endian; the 6-byte header and the 7-byte screen descriptor
    // put the screen size at offsets 6 and 8.
    const auto le16 = [&](std::size_t at) { return int{gif[at]} | (int{gif[at + 1]} << 8); };
    outline.screenWidth = le16(6);
    outline.screenHeight = le16(8);
    std::size_t at = 13;
    if (gif[10] & 0x80) {
        outline.globalTable = true;
        outline.globalTableOffset = at;
        // The global table holds 3 × (2 << n) bytes, where n is the low 3 bits of the flags.
        at += 3 * (std::size_t{2} << (gif[10] & 7));
    }
    // Steps over count-prefixed sub-blocks up to and past the zero-length terminator, stopping at
    // the end of the buffer.
    const auto skipSubBlocks = [&] {
        while (at < gif.size() && gif[at] != 0)
            at += 1 + std::size_t{gif[at]};
        ++at;
    };
    int pendingTransparent = -1;
    while (at < gif.size()) {
        if (gif[at] == 0x21 && at + 2 < gif.size()) {
            if (gif[at + 1] == 0xf9 && at + 6 < gif.size())
                pendingTransparent = (gif[at + 3] & 1) ? int{gif[at + 6]} : -1;
            at += 2;
            skipSubBlocks();
        } else if (gif[at] == ',' && at + 10 < gif.size()) {
            // Every descriptor is counted, but only the first fills in the position, size, flags
            // and transparency.
            if (outline.frames++ == 0) {
                outline.descriptorOffset = at;
                outline.left = le16(at + 1);
                outline.top = le16(at + 3);
                outline.width = le16(at + 5);
                outline.height = le16(at + 7);
                outline.interlaced = (gif[at + 9] & 0x40) != 0;
                outline.localTable = (gif[at + 9] & 0x80) != 0;
                outline.transparent = pendingTransparent;
            }
            const std::uint8_t flags = gif[at + 9];
            at += 10;
            if (flags & 0x80)
                at += 3 * (std::size_t{2} << (flags & 7));
            // The LZW minimum code size byte sits between the descriptor, or its local table, and
            // the data sub-blocks.
            ++at;  // minimum code size
            skipSubBlocks();
        } else {
            break;  // trailer, or damage
        }
    }
    return outline;
}
