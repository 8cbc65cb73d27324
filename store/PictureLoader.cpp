/*
 * Routes the window's requests over one cache and two load threads. Every show first drops the
 * read-ahead not yet begun. A show then either answers at once from the kept picture or queues a
 * read on the shows' thread, and read-ahead paths queue on the other thread.
 */
#include "store/PictureLoader.h"

#include "store/PictureCache.h"
#include "store/PictureFile.h"

#include <utility>

TPictureLoader::TPictureLoader(TPictureCache& cache)
    : cache_(cache), shows_(cache, TReadPurpose::Show), ahead_(cache, TReadPurpose::Ahead)
{}

std::optional<TLoadAnswer> TPictureLoader::Show(const std::string& P, std::uint64_t ticket)
{
    ahead_.Drop();
    TDecodedPicture kept = ReadPicture(P, TReadPurpose::KeptOnly, &cache_);
    // No graphic means nothing is kept for the file as it is now, so the answer comes later
    // through SetShowAnswers.
    if (kept.Graphic == nullptr) {
        shows_.Request({{P, ticket}});
        return std::nullopt;
    }
    shows_.Drop();  // a read asked for before is not wanted
    return TLoadAnswer{ticket, P, std::move(kept), {}};
}

TLoadAnswer TPictureLoader::ShowNow(const std::string& P, std::uint64_t ticket)
{
    ahead_.Drop();
    return LoadPicture(P, ticket, TReadPurpose::Show, cache_);
}

void TPictureLoader::SetShowAnswers(TLoadThread::TAnswers answers) { shows_.SetAnswers(std::move(answers)); }

void TPictureLoader::ReadAhead(std::vector<std::string> paths)
{
    std::vector<TLoadRequest> requests;
    requests.reserve(paths.size());
    for (std::string& P : paths)
        requests.push_back({std::move(P), 0});
    ahead_.Request(std::move(requests));
}
