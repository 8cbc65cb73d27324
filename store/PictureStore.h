// TPictureStore: where the window gets its decoded pictures from, made once per process (in main,
// before the window, so that the first picture can be decoded while the window starts): the cache of
// decoded pictures and the worker that reads ahead into it.
#pragma once

#include "store/PictureCache.h"
#include "store/ReadAhead.h"

#include <cstddef>

class TPictureStore {
public:
    explicit TPictureStore(std::size_t budgetBytes = TPictureCache::kDefaultBudgetBytes)
        : cache_(budgetBytes), readAhead_(cache_)
    {}

    TPictureCache& Cache() { return cache_; }
    const TPictureCache& Cache() const { return cache_; }
    TReadAhead& ReadAhead() { return readAhead_; }

private:
    TPictureCache cache_;  // first: the worker uses it until it stops
    TReadAhead readAhead_;
};
