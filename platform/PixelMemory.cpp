#include "platform/PixelMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// "always" and "madvise" both grant huge pages to a mapping that asks for them; "never" does not,
// and then a mapping of our own would only lose the reuse that malloc gives freed buffers.
bool HugePagesOnRequest()
{
    static const bool offered = [] {
        std::ifstream settings("/sys/kernel/mm/transparent_hugepage/enabled");
        std::string line;
        std::getline(settings, line);
        return line.find("[always]") != std::string::npos || line.find("[madvise]") != std::string::npos;
    }();
    return offered;
}

struct TMapping {
    void* start;
    std::size_t length;
};

void Unmap(void* info)
{
    auto* mapping = static_cast<TMapping*>(info);
    munmap(mapping->start, mapping->length);
    delete mapping;
}

// length bytes (a multiple of the page size) starting on a huge page boundary, so that every whole
// 2 MB of the buffer can be one huge page; nullptr when the system has no room.
void* MapAligned(std::size_t length)
{
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::size_t lead = (kHugePage - start % kHugePage) % kHugePage;
    if (lead > 0)
        munmap(raw, lead);
    char* buffer = static_cast<char*>(raw) + lead;
    if (kHugePage - lead > 0)
        munmap(buffer + length, kHugePage - lead);
    madvise(buffer, length, MADV_HUGEPAGE);
    return buffer;
}

// The decoder's buffers in memory files, by where they are mapped.
struct TPixelFile {
    void* start;
    std::size_t length;
    int fd;
};

bool inMemoryFiles = false;
std::vector<TPixelFile>& PixelFiles()
{
    static std::vector<TPixelFile> files;
    return files;
}

void UnmapPixelFile(void* info)
{
    auto* file = static_cast<TPixelFile*>(info);
    std::vector<TPixelFile>& files = PixelFiles();
    for (auto at = files.begin(); at != files.end(); ++at)
        if (at->start == file->start) {
            files.erase(at);
            break;
        }
    ::munmap(file->start, file->length);
    ::close(file->fd);
    delete file;
}

TPixelFile spare{nullptr, 0, -1};  // made between requests, faulted in already

void DropSpare()
{
    if (spare.start != nullptr)
        ::munmap(spare.start, spare.length);
    if (spare.fd >= 0)
        ::close(spare.fd);
    spare = TPixelFile{nullptr, 0, -1};
}

// A memory file of length bytes (whole pages), mapped and faulted in.
TPixelFile MapPixelFile(std::size_t length)
{
    const int fd = ::memfd_create("frimble-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return TPixelFile{nullptr, 0, -1};
    // Populated at once: one pass over the page tables instead of a fault for every page as rows are written.
    void* buffer = length == 0 || ::ftruncate(fd, static_cast<off_t>(length)) != 0
                       ? MAP_FAILED
                       : ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (buffer == MAP_FAILED) {
        ::close(fd);
        return TPixelFile{nullptr, 0, -1};
    }
    return TPixelFile{buffer, length, fd};
}

// The spare when it is large enough and not much larger (its tail is let go), or a new file.
TPixelFile TakePixelFile(std::size_t length)
{
    if (spare.start != nullptr && spare.length >= length && spare.length - length <= length / 4 &&
        ::ftruncate(spare.fd, static_cast<off_t>(length)) == 0) {
        TPixelFile taken = spare;
        if (taken.length > length)
            ::munmap(static_cast<char*>(taken.start) + length, taken.length - length);
        taken.length = length;
        spare = TPixelFile{nullptr, 0, -1};
        return taken;
    }
    DropSpare();
    return MapPixelFile(length);
}

QImage NewPixelFileImage(int width, int height, QImage::Format format, std::uint64_t bytesPerLine, std::uint64_t size)
{
    if (bytesPerLine > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ||
        size > std::numeric_limits<std::size_t>::max() / 2)
        return QImage();
    const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t length = (static_cast<std::size_t>(size) + pageSize - 1) / pageSize * pageSize;
    const TPixelFile made = TakePixelFile(length);
    if (made.start == nullptr)
        return QImage();
    auto* file = new TPixelFile{made};
    PixelFiles().push_back(made);
    QImage image(static_cast<uchar*>(made.start), width, height, static_cast<qsizetype>(bytesPerLine), format,
                 &UnmapPixelFile, file);
    if (image.isNull())
        UnmapPixelFile(file);
    return image;
}

}  // namespace

void KeepPixelsInMemoryFiles() { inMemoryFiles = true; }

void PrepareSparePixelFile(std::size_t length)
{
    const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    length = (length + pageSize - 1) / pageSize * pageSize;
    if (spare.start != nullptr && spare.length == length)
        return;
    DropSpare();
    spare = MapPixelFile(length);
}

int PixelMemoryFile(const QImage& image)
{
    for (const TPixelFile& file : PixelFiles())
        if (file.start == static_cast<const void*>(image.constBits()))
            return ::fcntl(file.fd, F_DUPFD_CLOEXEC, 0);
    return -1;
}

QImage NewPixelImage(int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0 || format == QImage::Format_Invalid)
        return QImage();
    // Qt's own row length: whole 32-bit words.
    const auto bits = static_cast<std::uint64_t>(width) * QImage::toPixelFormat(format).bitsPerPixel();
    const std::uint64_t bytesPerLine = (bits + 31) / 32 * 4;
    const std::uint64_t size = bytesPerLine * static_cast<std::uint64_t>(height);
    if (inMemoryFiles)
        return NewPixelFileImage(width, height, format, bytesPerLine, size);
    if (size < kHugePage || !HugePagesOnRequest() ||
        bytesPerLine > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ||
        size > std::numeric_limits<std::size_t>::max() / 2)
        return QImage(width, height, format);

    const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t length = (static_cast<std::size_t>(size) + pageSize - 1) / pageSize * pageSize;
    void* buffer = MapAligned(length);
    if (buffer == nullptr)
        return QImage();
    auto* mapping = new TMapping{buffer, length};
    QImage image(static_cast<uchar*>(buffer), width, height, static_cast<qsizetype>(bytesPerLine), format, &Unmap,
                 mapping);
    if (image.isNull())
        Unmap(mapping);  // Qt refused the layout and took nothing over
    return image;
}
