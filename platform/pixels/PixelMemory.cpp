#include "platform/pixels/PixelMemory.h"

#include "platform/base/Limits.h"
#include "platform/files/FileDescriptor.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <utility>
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

// Whether a buffer of held bytes may serve a picture of wanted bytes: large enough and not much
// larger, so that a small picture does not hold on to a large buffer.
bool FitsAbout(std::size_t held, std::size_t wanted) { return held >= wanted && held - wanted <= wanted / 4; }

// size bytes rounded up to whole pages.
std::size_t WholePages(std::uint64_t size)
{
    const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (static_cast<std::size_t>(size) + pageSize - 1) / pageSize * pageSize;
}

// The last large buffer let go of, kept for the next picture of about its size: pictures of one size
// come one after another, and pages touched before cost nothing to touch again, while a fresh buffer
// costs a fault for every huge page and its clearing. Only up to kMaxKeptPixelBytes: never a second
// buffer the size of a very large picture.
std::mutex spareMutex;
TMapping spare{nullptr, 0};

void Unmap(void* info)
{
    auto* mapping = static_cast<TMapping*>(info);
    TMapping dropped = *mapping;
    delete mapping;
    if (dropped.length <= kMaxKeptPixelBytes) {
        const std::lock_guard lock(spareMutex);
        std::swap(dropped, spare);
    }
    if (dropped.start != nullptr)
        munmap(dropped.start, dropped.length);
}

// The spare when it holds length bytes and not much more; nullptr otherwise.
TMapping* TakeSpare(std::size_t length)
{
    const std::lock_guard lock(spareMutex);
    if (spare.start == nullptr || !FitsAbout(spare.length, length))
        return nullptr;
    return new TMapping{std::exchange(spare, TMapping{nullptr, 0})};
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

// A decoder's buffer in a memory file of its own, mapped.
struct TMemoryFile {
    void* start = nullptr;
    std::size_t length = 0;
    TFileDescriptor fd;
};

bool inMemoryFiles = false;
// Every memory file mapped now, to find one by where its pixels lie. They are owned by the kept slots
// and by the pictures made on them, whose addresses stay put.
std::vector<const TMemoryFile*>& PixelFiles()
{
    static std::vector<const TMemoryFile*> files;
    return files;
}

void Forget(const TMemoryFile* file)
{
    std::vector<const TMemoryFile*>& files = PixelFiles();
    files.erase(std::remove(files.begin(), files.end(), file), files.end());
}

void UnmapPixelFile(void* info)
{
    auto* file = static_cast<TMemoryFile*>(info);
    Forget(file);
    ::munmap(file->start, file->length);
    delete file;  // and its descriptor
}

// A memory file of length bytes (whole pages), mapped and faulted in.
TMemoryFile MapPixelFile(std::size_t length)
{
    TFileDescriptor fd(::memfd_create("frimble-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!fd)
        return TMemoryFile{};
    // Populated at once: one pass over the page tables instead of a fault for every page as rows are written.
    void* buffer = length == 0 || ::ftruncate(fd.Get(), static_cast<off_t>(length)) != 0
                       ? MAP_FAILED
                       : ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd.Get(), 0);
    if (buffer == MAP_FAILED)
        return TMemoryFile{};
    return TMemoryFile{buffer, length, std::move(fd)};
}

// The kept buffers: a picture and its turned copy (a phone's picture stood upright) each need one.
// Their sizes are sealed, so that the program can read a kept buffer knowing it holds what it held
// when checked; what is in it changes with every picture, which is why the program copies it out.
struct TKeptFile {
    TMemoryFile file;
    bool inUse = false;
    bool used = false;  // since the last LetGoOfUnusedPixelFiles
};
std::array<TKeptFile, 2> kept;

void Drop(TKeptFile& slot)
{
    if (slot.file.start != nullptr) {
        Forget(&slot.file);
        ::munmap(slot.file.start, slot.file.length);
    }
    slot = TKeptFile{};  // and its descriptor
}

void ReturnKeptFile(void* info)
{
    auto* slot = static_cast<TKeptFile*>(info);
    slot->inUse = false;
}

// A free kept buffer of about length bytes, made now if none fits; nullptr when both are in use or
// there is no memory.
TKeptFile* TakeKeptFile(std::size_t length)
{
    TKeptFile* free = nullptr;
    for (TKeptFile& slot : kept) {
        if (slot.inUse)
            continue;
        if (slot.file.start != nullptr && FitsAbout(slot.file.length, length))
            return &slot;
        if (free == nullptr || slot.file.start == nullptr)
            free = &slot;
    }
    if (free == nullptr)
        return nullptr;
    Drop(*free);
    free->file = MapPixelFile(length);
    if (free->file.start == nullptr || ::fcntl(free->file.fd.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW) != 0) {
        Drop(*free);
        return nullptr;
    }
    PixelFiles().push_back(&free->file);
    return free;
}

QImage NewPixelFileImage(int width, int height, QImage::Format format, std::uint64_t bytesPerLine, std::uint64_t size)
{
    if (bytesPerLine > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ||
        size > std::numeric_limits<std::size_t>::max() / 2)
        return QImage();
    const std::size_t length = WholePages(size);
    if (length <= kMaxKeptPixelBytes) {
        if (TKeptFile* slot = TakeKeptFile(length)) {
            QImage image(static_cast<uchar*>(slot->file.start), width, height, static_cast<qsizetype>(bytesPerLine),
                         format, &ReturnKeptFile, slot);
            if (!image.isNull()) {
                slot->inUse = true;
                slot->used = true;
            }
            return image;
        }
    } else {
        // A picture this large takes nearly all the address space a decoder may have.
        for (TKeptFile& slot : kept)
            if (!slot.inUse)
                Drop(slot);
    }
    TMemoryFile made = MapPixelFile(length);
    if (made.start == nullptr)
        return QImage();
    auto* file = new TMemoryFile{std::move(made)};
    PixelFiles().push_back(file);
    QImage image(static_cast<uchar*>(file->start), width, height, static_cast<qsizetype>(bytesPerLine), format,
                 &UnmapPixelFile, file);
    if (image.isNull())
        UnmapPixelFile(file);
    return image;
}

}  // namespace

void KeepPixelsInMemoryFiles() { inMemoryFiles = true; }

TPixelFile PixelMemoryFile(const QImage& image)
{
    for (const TMemoryFile* file : PixelFiles())
        if (file->start == static_cast<const void*>(image.constBits())) {
            const bool isKept =
                std::any_of(kept.begin(), kept.end(), [&](const TKeptFile& slot) { return &slot.file == file; });
            return TPixelFile{TFileDescriptor(::fcntl(file->fd.Get(), F_DUPFD_CLOEXEC, 0)), isKept};
        }
    return TPixelFile{};
}

void LetGoOfUnusedPixelFiles()
{
    for (TKeptFile& slot : kept) {
        if (!slot.used && !slot.inUse)
            Drop(slot);
        slot.used = false;
    }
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

    const std::size_t length = WholePages(size);
    TMapping* mapping = TakeSpare(length);
    if (mapping == nullptr) {
        void* buffer = MapAligned(length);
        if (buffer == nullptr)
            return QImage();
        mapping = new TMapping{buffer, length};
    }
    QImage image(static_cast<uchar*>(mapping->start), width, height, static_cast<qsizetype>(bytesPerLine), format,
                 &Unmap, mapping);
    if (image.isNull())
        Unmap(mapping);  // Qt refused the layout and took nothing over
    return image;
}
