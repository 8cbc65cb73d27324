#include "store/PictureLoader.h"

#include "platform/formats/Picture.h"
#include "store/PictureCache.h"
#include "store/PictureFile.h"

#include <exception>
#include <memory>
#include <utility>

TPictureLoader::TPictureLoader(TPictureCache& cache)
    : cache_(cache), shows_(cache, TLoadPurpose::Show), ahead_(cache, TLoadPurpose::Ahead)
{}

std::optional<TLoadAnswer> TPictureLoader::Show(const std::string& P, std::uint64_t ticket)
{
    ahead_.Drop();
    TPicture picture;
    const TReaderRule* reader = ShowKeptPicture(P, picture, cache_);
    if (reader == nullptr) {
        shows_.Request({{P, ticket}});
        return std::nullopt;
    }
    shows_.Drop();  // a read asked for before is not wanted
    return TLoadAnswer{ticket, P, {std::shared_ptr<const TGraphic>(picture.Graphic()->Clone()), reader}, {}};
}

TLoadAnswer TPictureLoader::ShowNow(const std::string& P, std::uint64_t ticket)
{
    ahead_.Drop();
    TLoadAnswer answer{ticket, P, {}, {}};
    try {
        TPicture picture;
        answer.Picture.Reader = ReadConcealedPicture(P, picture, cache_);
        if (answer.Picture.Reader != nullptr)
            answer.Picture.Graphic = std::shared_ptr<const TGraphic>(picture.Graphic()->Clone());
    } catch (...) {
        answer.Error = std::current_exception();
    }
    return answer;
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
