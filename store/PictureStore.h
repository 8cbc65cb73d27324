// TPictureStore: where the window gets its decoded pictures from, made once per process (in main,
// before the window, so that the first picture can be decoded while the window starts): the cache of
// decoded pictures and the one loader that reads into it, shows first and the read-ahead behind.
#pragma once

#include "store/PictureCache.h"
#include "store/PictureLoader.h"

#include <cstddef>

class TPictureStore {
public:
    explicit TPictureStore(std::size_t budgetBytes = TPictureCache::kDefaultBudgetBytes)
        : cache_(budgetBytes), loader_(cache_)
    {}

    TPictureCache& Cache() { return cache_; }
    const TPictureCache& Cache() const { return cache_; }
    TPictureLoader& Loader() { return loader_; }

private:
    TPictureCache cache_;  // first: the loader's threads use it until they stop
    TPictureLoader loader_;
};
