// The pages of a book picked with --pages: numbers and ranges ("2-5,9"), counted from 1, taken in
// page order whatever order they are written in, each page once. No selection means every page.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

class TPageSelection {
public:
    TPageSelection() = default;  // every page

    // Nothing when the text is not a list of pages and ranges ("3", "2-5", "1,4-6"; no zero, no
    // range that runs backwards).
    static std::optional<TPageSelection> Parse(const std::string& text);

    bool Everything() const { return ranges_.empty(); }
    // The selection as Parse reads it back ("2-5,9"), "all" for every page.
    std::string Text() const;
    // The pages of a book of count pages, in page order; a page beyond the last goes to beyond.
    std::vector<int> PagesOf(int count, int& beyond) const;

private:
    std::vector<std::pair<int, int>> ranges_;  // first and last page of each range
};
