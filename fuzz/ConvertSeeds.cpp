// Writes seeds for the converter's fuzz targets with the tests' own fixture makers: small PDF books,
// WebP pictures (still, with alpha, turned by EXIF, animated), and HEIC and AVIF pictures.
//   convert_seeds pdf|webp|heif FOLDER
#include "ConvertFixtures.h"

#include <QGuiApplication>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: convert_seeds pdf|webp|heif FOLDER\n");
        return 2;
    }
    const std::string kind = argv[1];
    const std::string folder = std::string(argv[2]) + "/";
    if (kind == "pdf") {
        // Small pages: each execution renders them at 300 dpi.
        WriteFile(folder + "one-page.pdf", MakePdfBook(1, 72, 96));
        WriteFile(folder + "three-pages.pdf", MakePdfBook(3, 96, 72));
    } else if (kind == "webp") {
        WriteFile(folder + "still.webp", MakeWebp(MakeQuarters(16, 12)));
        WriteFile(folder + "alpha.webp", MakeWebp(MakeQuarters(16, 12, true)));
        WriteFile(folder + "turned.webp", MakeWebp(MakeQuarters(12, 16), {6, 1}));
        WriteFile(folder + "animated.webp", MakeWebp(MakeQuarters(16, 12), {0, 2}));
    } else if (kind == "heif") {
        WriteFile(folder + "photo.heic", MakeHeif(HeifKind::Heic, MakeQuarters(16, 16)));
        WriteFile(folder + "turned.heic", MakeHeif(HeifKind::Heic, MakeQuarters(16, 16), {6}));
        WriteFile(folder + "picture.avif", MakeHeif(HeifKind::Avif, MakeQuarters(16, 16)));
        WriteFile(folder + "alpha.avif", MakeHeif(HeifKind::Avif, MakeQuarters(16, 16, true), {1, 8, true}));
    } else {
        return 2;
    }
    return 0;
}
