// draw_pictures: draws the sample collection of colouring pages and writes it, concealed, as
// NAME.rzz files. The committed collection in data/Data is made with
//
//     cmake --build <build dir> --target sample_pictures
//
// or by hand: draw_pictures --out data/Data. Running it again writes byte-identical files.
// Benchmarks make pages of other sizes and formats with --size, --only and --format; --plain
// writes ordinary NAME.png / .gif / .jpg files to look at.
#include "data/PageRenderer.h"
#include "data/PictureCatalogue.h"
#include "data/PictureEncoders.h"
#include "store/Concealment.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Printed to stdout for --help and after each usage error on stderr.
constexpr const char* kUsage =
    "usage: draw_pictures --out DIR [--size WxH] [--only NAME] [--format FORMAT] [--plain]\n"
    "       draw_pictures --list\n"
    "Draws the sample colouring pages into DIR as concealed NAME.rzz files.\n"
    "  --size WxH     page size in pixels (default: A4 at 150 dpi, 1240x1754 or 1754x1240);\n"
    "                 a page of the other orientation is drawn turned a quarter\n"
    "  --only NAME    draw just this page (see --list)\n"
    "  --format F     png-grey, png-palette, gif, jpeg or jpeg-grey (default: each page's own)\n"
    "  --plain        write NAME.png/.gif/.jpg without concealment\n";

// An empty out means no --out was given. An unset size or format means each entry's own default is
// used, and an unset only means every entry is drawn.
struct Options {
    std::filesystem::path out;
    std::optional<QSize> size;
    std::optional<std::string> only;
    std::optional<PictureFormat> format;
    bool plain = false;
    bool list = false;
};

// Exit code 2 marks a usage error, apart from 1 for failures while drawing.
[[noreturn]] void UsageError(const std::string& message)
{
    std::fprintf(stderr, "draw_pictures: %s\n%s", message.c_str(), kUsage);
    std::exit(2);
}

QSize ParseSize(std::string_view text)
{
    // Splits at the first 'x': "1240x1754" gives width 1240 and height 1754.
    const auto cross = text.find('x');
    if (cross == std::string_view::npos)
        UsageError("size must look like 1240x1754");
    try {
        const int width = std::stoi(std::string(text.substr(0, cross)));
        const int height = std::stoi(std::string(text.substr(cross + 1)));
        if (width < 16 || height < 16 || width > 20000 || height > 20000)
            UsageError("size must be between 16 and 20000 pixels each way");
        return {width, height};
    } catch (const std::logic_error&) {
        UsageError("size must look like 1240x1754");
    }
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Consumes the next argument by advancing i, so "--out DIR" uses two slots; an option at
        // the very end with no value is a usage error.
        const auto value = [&]() -> std::string_view {
            if (i + 1 >= argc)
                UsageError(std::string(argument) + " needs a value");
            return argv[++i];
        };
        if (argument == "--out")
            options.out = std::filesystem::path(value());
        else if (argument == "--size")
            options.size = ParseSize(value());
        else if (argument == "--only")
            options.only = std::string(value());
        else if (argument == "--format") {
            const std::string_view name = value();
            // An unknown name gives nullopt, which is rejected on the next line.
            options.format = FormatFromName(name);
            if (!options.format)
                UsageError("unknown format " + std::string(name));
        } else if (argument == "--plain")
            options.plain = true;
        else if (argument == "--list")
            options.list = true;
        else if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else
            UsageError("unknown option " + std::string(argument));
    }
    // --list needs no output directory; every other run does.
    if (!options.list && options.out.empty())
        UsageError("--out DIR is required");
    // A misspelt --only name is rejected here, before the GUI application starts or any directory
    // is created.
    if (options.only) {
        const auto entries = SampleCollection();
        if (std::none_of(entries.begin(), entries.end(),
                         [&](const PictureEntry& entry) { return entry.name == *options.only; }))
            UsageError("no page named " + *options.only + " (see --list)");
    }
    return options;
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    // trunc replaces any older file of the same name.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check makes a failure while flushing the last bytes count as well.
    file.close();
    if (!file)
        throw std::runtime_error(path.string() + ": cannot write");
}

void DrawEntry(const PictureEntry& entry, const Options& options)
{
    // A --size applies to every page; otherwise each entry gets the default size for its
    // orientation.
    const QSize size = options.size.value_or(DefaultPageSize(entry.orientation));
    const PictureFormat format = options.format.value_or(entry.format);
    std::vector<std::uint8_t> bytes = EncodePage(RenderPage(entry, size), format);
    std::string fileName(entry.name);
    if (options.plain) {
        fileName += FormatExtension(format);
    } else {
        // Applied in place to the encoded bytes, so the .rzz name is used whatever the format.
        ToggleConcealment(std::span<std::uint8_t>(bytes));
        fileName += ".rzz";
    }
    WriteFile(options.out / fileName, bytes);
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    // Prints name, orientation and format separated by tabs; %.*s is needed because string_view
    // data is not null-terminated.
    if (options.list) {
        for (const PictureEntry& entry : SampleCollection())
            std::printf("%.*s\t%s\t%.*s\n", static_cast<int>(entry.name.size()), entry.name.data(),
                        entry.orientation == PageOrientation::Portrait ? "portrait" : "landscape",
                        static_cast<int>(FormatName(entry.format).size()), FormatName(entry.format).data());
        return 0;
    }

    // Text outlines need the font database, which needs a GUI application but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QT_QPA_PLATFORM must be set before this constructor, which picks the platform plugin; a
    // value already in the environment is kept.
    QGuiApplication application(argc, argv);

    try {
        // create_directories also succeeds when the directory exists. Any exception stops the run
        // with exit code 1, and files already written stay on disk.
        std::filesystem::create_directories(options.out);
        // Entries are drawn in collection order; with --only just the matching entries are drawn.
        for (const PictureEntry& entry : SampleCollection())
            if (!options.only || *options.only == entry.name)
                DrawEntry(entry, options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "draw_pictures: %s\n", error.what());
        return 1;
    }
    return 0;
}
