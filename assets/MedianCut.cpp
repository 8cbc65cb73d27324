/*
 * Counts each distinct pixel colour, puts all of them in one box, and keeps splitting the box
 * whose widest channel spreads most, at the pixel-weighted median of that channel. Splitting stops
 * at maxColours boxes or once no box holds two colours. Each box's count-weighted average becomes
 * a palette entry, and each pixel is indexed through a map from its exact colour to its box.
 * Ordered maps and a stable sort make the output depend only on the input.
 */
#include "assets/MedianCut.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>

namespace {

struct ColourCount {
    std::array<int, 3> channels;
    long count;
};

struct Box {
    std::vector<ColourCount> colours;

    // Largest minus smallest value of one channel among the box's colours; e.g. reds 10, 40 and
    // 200 give 190.
    int Spread(int channel) const
    {
        const auto [low, high] =
            std::minmax_element(colours.begin(), colours.end(), [channel](const auto& a, const auto& b) {
                return a.channels[static_cast<std::size_t>(channel)] < b.channels[static_cast<std::size_t>(channel)];
            });
        return high->channels[static_cast<std::size_t>(channel)] - low->channels[static_cast<std::size_t>(channel)];
    }

    // Only a strictly larger spread replaces best, so on ties the lower channel wins (red before
    // green before blue).
    int WidestChannel() const
    {
        int best = 0;
        for (int channel = 1; channel < 3; ++channel)
            if (Spread(channel) > Spread(best))
                best = channel;
        return best;
    }

    // Weights each colour by its pixel count and rounds to nearest by adding half the total before
    // dividing; e.g. red 10 three times and 20 once give (50 + 2) / 4 = 13.
    Rgb Average() const
    {
        std::array<long, 3> sums{};
        long total = 0;
        for (const ColourCount& colour : colours) {
            for (std::size_t c = 0; c < 3; ++c)
                sums[c] += colour.channels[c] * colour.count;
            total += colour.count;
        }
        const auto mean = [&](std::size_t c) { return static_cast<std::uint8_t>((sums[c] + total / 2) / total); };
        return {mean(0), mean(1), mean(2)};
    }
};

// Packs a colour as red, green, blue bytes in one integer, so both maps can key on it.
std::uint32_t Key(const Rgb& colour)
{
    return (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) | colour.blue;
}

}  // namespace

IndexedImage MedianCut(std::span<const Rgb> pixels, int maxColours)
{
    // The upper bound of 256 follows from the indices being stored as uint8_t.
    if (maxColours < 1 || maxColours > 256)
        throw std::invalid_argument("median cut: palette size must be 1 to 256");

    std::map<std::uint32_t, long> histogram;  // ordered, so the result never depends on hashing
    for (const Rgb& pixel : pixels)
        ++histogram[Key(pixel)];
    Box all;
    for (const auto& [key, count] : histogram)
        all.colours.push_back(
            {{static_cast<int>(key >> 16), static_cast<int>((key >> 8) & 0xff), static_cast<int>(key & 0xff)}, count});

    std::vector<Box> boxes{all};
    while (static_cast<int>(boxes.size()) < maxColours) {
        // Split the box whose widest channel spreads most; stop when every box is one colour.
        auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return a.Spread(a.WidestChannel()) < b.Spread(b.WidestChannel());
        });
        // Distinct colours always differ in some channel, so a box of two or more colours has a
        // nonzero spread; if the largest spread is in a one-colour box, every box holds one
        // colour.
        if (widest->colours.size() < 2)
            break;
        const auto channel = static_cast<std::size_t>(widest->WidestChannel());
        std::stable_sort(widest->colours.begin(), widest->colours.end(),
                         [channel](const auto& a, const auto& b) { return a.channels[channel] < b.channels[channel]; });
        long total = 0;
        for (const ColourCount& colour : widest->colours)
            total += colour.count;
        long running = 0;
        std::size_t cut = 0;
        // Takes colours in channel order while the running pixel count stays within half the
        // total, never taking the last one; e.g. counts 5, 1, 1, 1 give total 8, 5 exceeds 4, so
        // cut stays 0.
        while (cut + 1 < widest->colours.size() && running + widest->colours[cut].count <= total / 2)
            running += widest->colours[cut++].count;
        // Makes the lower box keep at least one colour, so each split yields two non-empty boxes.
        cut = std::max<std::size_t>(cut, 1);
        Box upper;
        // The upper part must be copied out before the resize below drops it from the box.
        upper.colours.assign(widest->colours.begin() + static_cast<std::ptrdiff_t>(cut), widest->colours.end());
        widest->colours.resize(cut);
        boxes.push_back(std::move(upper));
    }

    IndexedImage result;
    // Each distinct colour sits in exactly one box, so each key gets one index.
    std::map<std::uint32_t, std::uint8_t> indexOf;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        result.palette.push_back(boxes[i].Average());
        for (const ColourCount& colour : boxes[i].colours)
            indexOf[(static_cast<std::uint32_t>(colour.channels[0]) << 16) |
                    (static_cast<std::uint32_t>(colour.channels[1]) << 8) |
                    static_cast<std::uint32_t>(colour.channels[2])] = static_cast<std::uint8_t>(i);
    }
    result.indices.reserve(pixels.size());
    for (const Rgb& pixel : pixels)
        result.indices.push_back(indexOf.at(Key(pixel)));
    return result;
}
