/*
 * Parses --pages text into inclusive ranges and turns them into a sorted page list once a book's
 * page count is known. Parse rejects the whole text at its first bad item, Text writes the ranges
 * back in their stored order, and PagesOf merges overlapping ranges through a set.
 */
#include "platform/convert/PageSelection.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace {

// The most a page number may be: far beyond any book, and safe from overflow.
constexpr int kHighestPage = 1'000'000;

std::optional<int> PageNumber(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars must use every character, so "3a", " 3", "+3" and "" are all refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 || value > kHighestPage)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<TPageSelection> TPageSelection::Parse(const std::string& text)
{
    if (text == "all")
        return TPageSelection();
    TPageSelection selection;
    std::size_t start = 0;
    // The <= lets an empty last item be parsed, so a trailing comma as in "1," fails; after the
    // last item start passes text.size() and the loop ends.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        const std::size_t dash = item.find('-');
        const auto first = PageNumber(item.substr(0, dash));
        // An item with no dash is one page; a second dash, as in "1-2-3", leaves "2-3" for
        // PageNumber, which refuses it.
        const auto last = dash == std::string::npos ? first : PageNumber(item.substr(dash + 1));
        if (!first || !last || *last < *first)
            return std::nullopt;
        selection.ranges_.emplace_back(*first, *last);
        start = comma + 1;
    }
    return selection;
}

std::string TPageSelection::Text() const
{
    if (ranges_.empty())
        return "all";
    std::string text;
    for (const auto& [first, last] : ranges_) {
        if (!text.empty())
            text += ',';
        text += std::to_string(first);
        if (last != first)
            text += '-' + std::to_string(last);
    }
    return text;
}

std::vector<int> TPageSelection::PagesOf(int count, int& beyond) const
{
    beyond = 0;
    if (ranges_.empty()) {
        // Every page from 1 to count; a count below 1 gives an empty list.
        std::vector<int> pages(static_cast<std::size_t>(std::max(count, 0)));
        for (int page = 1; page <= count; ++page)
            pages[static_cast<std::size_t>(page - 1)] = page;
        return pages;
    }
    std::set<int> pages;
    for (const auto& [first, last] : ranges_) {
        // Only the first range past the end is reported, by its first missing page; e.g. on a
        // 5-page book, ranges 3-4 and 8 give beyond 8, and 2-9 gives 6.
        if (last > count && beyond == 0)
            beyond = std::max(first, count + 1);
        for (int page = first; page <= std::min(last, count); ++page)
            pages.insert(page);
    }
    return {pages.begin(), pages.end()};
}
