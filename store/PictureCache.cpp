/*
 * Keeps pictures in a map by path beside a use list, most recent at the front. Each entry stores
 * its list iterator, so moving or erasing it needs no search. One mutex guards all state, and the
 * Locked helpers expect it held. A second condition variable lets WaitForDecode sleep until
 * EndDecode takes its path out of the decoding set.
 */
#include "store/PictureCache.h"

#include "platform/pixels/Graphic.h"

#include <utility>

TPictureCache::TPictureCache(std::size_t budgetBytes) : budgetBytes_(budgetBytes) {}

TPictureCache::~TPictureCache() = default;

std::optional<TDecodedPicture> TPictureCache::Find(const std::string& P, const TFileIdentity& identity)
{
    const std::lock_guard lock(mutex_);
    const auto entry = entries_.find(P);
    if (entry == entries_.end())
        return std::nullopt;
    if (!(entry->second.Identity == identity)) {
        EraseLocked(entry);  // the file has changed: what was kept is of no more use
        return std::nullopt;
    }
    // splice relinks the node without invalidating the stored Use iterator.
    useOrder_.splice(useOrder_.begin(), useOrder_, entry->second.Use);
    return entry->second.Picture;
}

bool TPictureCache::Holds(const std::string& P, const TFileIdentity& identity) const
{
    const std::lock_guard lock(mutex_);
    const auto entry = entries_.find(P);
    return entry != entries_.end() && entry->second.Identity == identity;
}

void TPictureCache::Keep(const std::string& P, const TFileIdentity& identity, TDecodedPicture picture)
{
    // Only Keep adds entries, and this check means no kept entry lacks a graphic.
    if (!picture.Graphic)
        return;
    const std::size_t bytes = picture.Graphic->PixelBytes();
    const std::lock_guard lock(mutex_);
    if (const auto old = entries_.find(P); old != entries_.end())
        EraseLocked(old);
    // The old entry is already erased, so when room cannot be made P ends up not kept at all.
    if (!MakeRoomLocked(bytes))
        return;
    useOrder_.push_front(P);
    entries_[P] = TEntry{identity, std::move(picture), bytes, useOrder_.begin()};
    bytes_ += bytes;
}

bool TPictureCache::CouldKeep(const std::string& P, std::size_t bytes) const
{
    const std::lock_guard lock(mutex_);
    std::size_t onShowBytes = 0;
    // The on-show picture does not count against itself when P is that picture.
    if (const auto onShow = entries_.find(onShow_); onShow != entries_.end() && onShow_ != P)
        onShowBytes = onShow->second.Bytes;
    // Subtracting only after bytes <= budget avoids overflow: budget 100 and 30 on show admit 70
    // bytes but not 71.
    return bytes <= budgetBytes_ && onShowBytes <= budgetBytes_ - bytes;
}

std::size_t TPictureCache::KeepableBytes(const std::string& P) const
{
    const std::lock_guard lock(mutex_);
    std::size_t onShowBytes = 0;
    if (const auto onShow = entries_.find(onShow_); onShow != entries_.end() && onShow_ != P)
        onShowBytes = onShow->second.Bytes;
    return onShowBytes <= budgetBytes_ ? budgetBytes_ - onShowBytes : 0;
}

void TPictureCache::Forget(const std::string& P)
{
    const std::lock_guard lock(mutex_);
    if (const auto entry = entries_.find(P); entry != entries_.end())
        EraseLocked(entry);
}

void TPictureCache::SetOnShow(const std::string& P)
{
    const std::lock_guard lock(mutex_);
    onShow_ = P;
    ++shows_;
}

bool TPictureCache::BeginDecode(const std::string& P)
{
    const std::lock_guard lock(mutex_);
    // insert yields false when P is already present, so only one caller at a time gets to decode
    // it.
    return decoding_.insert(P).second;
}

void TPictureCache::EndDecode(const std::string& P)
{
    {
        const std::lock_guard lock(mutex_);
        decoding_.erase(P);
    }
    decodeEnded_.notify_all();
}

void TPictureCache::WaitForDecode(const std::string& P)
{
    std::unique_lock lock(mutex_);
    if (decoding_.count(P) == 0)
        return;
    ++waits_;
    ++waitingNow_;
    // The predicate rechecks P, so ends of other paths' decodes do not release this wait.
    decodeEnded_.wait(lock, [&] { return decoding_.count(P) == 0; });
    --waitingNow_;
}

void TPictureCache::CountDecode()
{
    const std::lock_guard lock(mutex_);
    ++decodes_;
}

int TPictureCache::Decodes() const
{
    const std::lock_guard lock(mutex_);
    return decodes_;
}

int TPictureCache::Shows() const
{
    const std::lock_guard lock(mutex_);
    return shows_;
}

int TPictureCache::Waits() const
{
    const std::lock_guard lock(mutex_);
    return waits_;
}

int TPictureCache::WaitingNow() const
{
    const std::lock_guard lock(mutex_);
    return waitingNow_;
}

std::size_t TPictureCache::Count() const
{
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

std::size_t TPictureCache::Bytes() const
{
    const std::lock_guard lock(mutex_);
    return bytes_;
}

void TPictureCache::EraseLocked(std::unordered_map<std::string, TEntry>::iterator entry)
{
    bytes_ -= entry->second.Bytes;
    useOrder_.erase(entry->second.Use);
    entries_.erase(entry);
}

bool TPictureCache::MakeRoomLocked(std::size_t bytes)
{
    if (bytes > budgetBytes_)
        return false;
    // From the least recently used on, passing over the picture on show.
    auto candidate = useOrder_.end();
    while (bytes_ + bytes > budgetBytes_ && candidate != useOrder_.begin()) {
        --candidate;
        // Skipping leaves candidate on the on-show node, so the next decrement passes it by.
        if (*candidate == onShow_)
            continue;
        const auto entry = entries_.find(*candidate);
        // Stepping forward before the erase lets the next decrement land on the node before the
        // erased one.
        candidate = std::next(candidate);  // erasing invalidates only the erased element's iterator
        EraseLocked(entry);
    }
    // Still false when the on-show picture alone leaves too little room.
    return bytes_ + bytes <= budgetBytes_;
}
