// TStringList: an ordered list of strings, unsorted and allowing duplicates, with count and access
// by index. Entries keep the order in which they were added or inserted.
#pragma once

#include <string>
#include <vector>

class TStringList {
public:
    virtual ~TStringList() = default;

    int Count() const { return static_cast<int>(strings_.size()); }
    const std::string& Get(int index) const { return strings_.at(static_cast<std::size_t>(index)); }
    const std::string& operator[](int index) const { return Get(index); }
    void Add(const std::string& s) { strings_.push_back(s); }
    void Insert(int index, const std::string& s) { strings_.insert(strings_.begin() + index, s); }

private:
    std::vector<std::string> strings_;
};
