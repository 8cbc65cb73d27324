// TPictureCache: decoded pictures kept for showing again, each with the identity its file had when it
// was read (FileSystem.h), so that a picture is used again only while its file is unchanged. Bounded
// in bytes: the picture least recently shown goes first, and the one on show is never let go. It also
// marks the files being decoded, so that a show can wait for a decode under way instead of starting a
// second one. Safe to use from the window's thread and the loader's threads at once. It reads no
// file itself: the reading is in PictureFile.h, the loader in PictureLoader.h.
#pragma once

#include "platform/base/Limits.h"
#include "platform/files/FileSystem.h"
#include "store/CollectionRules.h"

#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

class TGraphic;

struct TDecodedPicture {
    std::shared_ptr<const TGraphic> Graphic;  // pixels shared with every view that shows them
    const TPictureFormat* Reader = nullptr;   // the format that took the file: the view's display follows it
};

class TPictureCache {
public:
    // The bound and its reasons are in Limits.h.
    static constexpr std::size_t kDefaultBudgetBytes = kPictureCacheBudgetBytes;

    explicit TPictureCache(std::size_t budgetBytes = kDefaultBudgetBytes);
    ~TPictureCache();
    TPictureCache(const TPictureCache&) = delete;
    TPictureCache& operator=(const TPictureCache&) = delete;

    // The picture kept for P if it was read from the file as it is now (identity equal in every field);
    // a picture kept from another version of the file is let go. A found picture counts as shown.
    std::optional<TDecodedPicture> Find(const std::string& P, const TFileIdentity& identity);
    // Whether a picture is kept for P at this identity; nothing counts as shown.
    bool Holds(const std::string& P, const TFileIdentity& identity) const;
    // Keeps picture for P, read from the file at identity, as the most recently used; older pictures
    // are let go to stay within the budget. A picture that cannot fit beside the one on show is not kept.
    void Keep(const std::string& P, const TFileIdentity& identity, TDecodedPicture picture);
    // Whether Keep would keep a picture of that many bytes for P now: it fits in the budget beside the
    // picture on show (every other kept picture can be let go for it).
    bool CouldKeep(const std::string& P, std::size_t bytes) const;
    // The most bytes for which CouldKeep(P, bytes) holds now (0 when no picture could be kept).
    std::size_t KeepableBytes(const std::string& P) const;
    void Forget(const std::string& P);
    // P is the picture on show now: it stays kept whatever else comes in.
    void SetOnShow(const std::string& P);

    // Decodes under way. BeginDecode is false when P is being decoded already.
    bool BeginDecode(const std::string& P);
    void EndDecode(const std::string& P);
    // Returns once no decode of P is under way (at once when none is).
    void WaitForDecode(const std::string& P);

    // Counters, for tests and benchmarks: the decodes started through the cache's readers, the shows
    // that waited for a decode under way, the shows waiting now, the pictures and bytes kept.
    void CountDecode();
    int Decodes() const;
    int Shows() const;  // the shows asked for (SetOnShow)
    int Waits() const;
    int WaitingNow() const;
    std::size_t Count() const;
    std::size_t Bytes() const;
    std::size_t BudgetBytes() const { return budgetBytes_; }

private:
    struct TEntry {
        TFileIdentity Identity;
        TDecodedPicture Picture;
        std::size_t Bytes = 0;
        std::list<std::string>::iterator Use;  // its place in useOrder_
    };

    void EraseLocked(std::unordered_map<std::string, TEntry>::iterator entry);
    bool MakeRoomLocked(std::size_t bytes);

    const std::size_t budgetBytes_;
    mutable std::mutex mutex_;
    std::condition_variable decodeEnded_;
    std::unordered_map<std::string, TEntry> entries_;
    std::list<std::string> useOrder_;  // most recently used first
    std::string onShow_;
    std::set<std::string> decoding_;
    std::size_t bytes_ = 0;
    int decodes_ = 0;
    int shows_ = 0;
    int waits_ = 0;
    int waitingNow_ = 0;
};
