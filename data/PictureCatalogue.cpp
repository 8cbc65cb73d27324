/*
 * Holds the sample pages as a fixed constant table and hands it out as a read-only span. Callers
 * see the rows in the order they are listed.
 */
#include "data/PictureCatalogue.h"

#include "data/pictures/Pictures.h"

#include <array>

namespace {

using enum PageOrientation;

// The formats are mixed on purpose: the collection exercises every reader the program has.
constexpr std::array kCollection = {
    PictureEntry{"Splashscreen", Landscape, PictureFormat::PngPalette, DrawSplashscreen},
    PictureEntry{"Butterfly", Portrait, PictureFormat::PngGrey, DrawButterfly},
    PictureEntry{"Castle", Portrait, PictureFormat::Gif, DrawCastle},
    PictureEntry{"Fish", Landscape, PictureFormat::JpegGrey, DrawFish},
    PictureEntry{"Flower", Portrait, PictureFormat::PngPalette, DrawFlower},
    PictureEntry{"House", Landscape, PictureFormat::PngGrey, DrawHouse},
    PictureEntry{"Mandala", Portrait, PictureFormat::Gif, DrawMandala},
    PictureEntry{"Patchwork", Landscape, PictureFormat::JpegGrey, DrawPatchwork},
    PictureEntry{"Rocket", Portrait, PictureFormat::PngGrey, DrawRocket},
};

}  // namespace

// The span views storage with static lifetime, so it stays valid for the whole run of the program.
std::span<const PictureEntry> SampleCollection() { return kCollection; }
