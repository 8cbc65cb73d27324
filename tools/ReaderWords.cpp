/*
 * Rewrites a reader's failure text in the tool's words: giflib's phrases become ones about data in
 * memory, and a size limit given in bytes is shown in megabytes.
 */
#include "tools/ReaderWords.h"

#include <array>
#include <cstdio>
#include <regex>
#include <utility>

namespace {

// giflib's messages (GifErrorString) as the GIF reader reports them, and what they mean for bytes read
// from memory: a read that fails is the data running out.
constexpr std::array<std::pair<const char*, const char*>, 12> kGifWords = {{
    {"Failed to read from given file", "the GIF data ends early"},
    {"Image EOF detected before image complete", "the GIF data ends before the picture is complete"},
    {"Data is not in GIF format", "not GIF data"},
    {"No screen descriptor detected", "the GIF has no screen descriptor"},
    {"No Image Descriptor detected", "the GIF has no image descriptor"},
    {"Neither global nor local color map", "the GIF has no colour table"},
    {"Wrong record type detected", "the GIF holds a block of unknown type"},
    {"Number of pixels bigger than width * height", "the GIF holds more pixels than its size allows"},
    {"Failed to allocate required memory", "not enough memory to decode the GIF"},
    {"Image is defective, decoding aborted", "the GIF's pixel data is damaged"},
    {"Failed to open given file", "the GIF could not be opened"},
    {"Given file was not opened for read", "the GIF could not be read"},
}};

// Divides by 1024 * 1024 and keeps one decimal below 10 MB: 84934656 gives "81 MB", and 5242880
// gives "5.0 MB".
std::string Megabytes(const std::string& bytes)
{
    const double megabytes = std::stod(bytes) / (1024.0 * 1024.0);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, megabytes < 10 ? "%.1f MB" : "%.0f MB", megabytes);
    return buffer;
}

}  // namespace

// Text that matches no phrase and no size limit comes back unchanged.
std::string InToolWords(const std::string& reason)
{
    std::string text = reason;
    // Each phrase is replaced only where it first occurs, and the pairs are tried in table order
    // on the text as changed so far.
    for (const auto& [theirs, ours] : kGifWords)
        if (const std::size_t at = text.find(theirs); at != std::string::npos)
            text.replace(at, std::char_traits<char>::length(theirs), ours);
    // "too large (84934656 bytes, at most 83886080)"
    static const std::regex tooLarge(R"(too large \((\d+) bytes, at most (\d+)\))");
    std::smatch match;
    // Only the first match is rewritten: "too large (84934656 bytes, at most 83886080)" becomes
    // "too large (81 MB, at most 80 MB)".
    if (std::regex_search(text, match, tooLarge))
        text.replace(static_cast<std::size_t>(match.position(0)), static_cast<std::size_t>(match.length(0)),
                     "too large (" + Megabytes(match[1]) + ", at most " + Megabytes(match[2]) + ")");
    return text;
}
