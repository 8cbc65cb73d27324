// Fuzzes reading one concealed picture file: whatever the file holds, the read either shows a picture,
// keeps the previous one, or raises the short-file error; and the file is never changed.
#include "platform/base/Exceptions.h"
#include "platform/window/Form.h"
#include "platform/window/Image.h"
#include "platform/window/Application.h"
#include "platform/decoding/PictureDecoding.h"
#include "store/PictureView.h"
#include "TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Harness {
    Harness()
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        application = std::make_unique<TApplication>(argc, argv);
        form = std::make_unique<TForm>();
        view = std::make_unique<TImage>(form.get());
        folder = TemporaryFolder();
        path = folder + "/picture.rzz";
    }
    int argc = 1;
    char name[16] = "fuzz";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<TApplication> application;
    std::unique_ptr<TForm> form;
    std::unique_ptr<TImage> view;
    std::string folder;
    std::string path;
};

Harness* harness = nullptr;

// The run's folder goes when the fuzzer exits at the end of its time.
void RemoveFolder()
{
    if (harness != nullptr)
        std::filesystem::remove_all(harness->folder);
}

std::vector<std::uint8_t> Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartPictureDecoding();   // before Qt, as the program does: each file is decoded in a decoder process
    harness = new Harness();  // lives for the whole run, like the program's window
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(harness->path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::vector<std::uint8_t> before(data, data + size);
    try {
        ReadPictureFile(harness->path, *harness->view);
    } catch (const EInOutError&) {
        if (size >= 11)
            std::abort();  // only a short file may raise
    }
    if (Contents(harness->path) != before)
        std::abort();  // reading must never change the file
    return 0;
}
